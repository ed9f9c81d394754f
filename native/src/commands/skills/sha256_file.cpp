#include "commands/skills/sha256_file.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <array>
#include <fstream>

#include "commands/skills/file_errors.hpp"

namespace mireval::skills {

std::expected<std::string, std::string> sha256_file(const std::filesystem::path& path) {
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected(fmt::format("Failed to open download: {}", errno_text(errno)));

  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::array<char, 8192> piece{};
  for (;;) {
    errno = 0;
    file.read(piece.data(), piece.size());
    if (file.bad()) return std::unexpected(fmt::format("Failed to read download: {}", errno_text(errno)));
    const auto count = file.gcount();
    if (count <= 0) break;
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(piece.data()),
                              static_cast<unsigned long long>(count));
  }

  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256_final(&state, digest.data());
  std::string hex;
  for (const unsigned char byte : digest) hex += fmt::format("{:02x}", byte);
  return hex;
}

}  // namespace mireval::skills
