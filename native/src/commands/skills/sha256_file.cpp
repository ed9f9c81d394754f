#include "commands/skills/sha256_file.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <array>

#include "platform/file_stream.hpp"

namespace mireval::skills {

std::expected<std::string, std::string> sha256_file(const std::filesystem::path& path) {
  auto file = platform::InputFile::open(path);
  if (!file) return std::unexpected(fmt::format("Failed to open download: {}", file.error().text()));

  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::array<char, 8192> piece{};
  for (;;) {
    auto count = file->read(piece.data(), piece.size());
    if (!count) return std::unexpected(fmt::format("Failed to read download: {}", count.error().text()));
    if (*count == 0) break;
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(piece.data()), *count);
  }

  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256_final(&state, digest.data());
  std::string hex;
  for (const unsigned char byte : digest) hex += fmt::format("{:02x}", byte);
  return hex;
}

}  // namespace mireval::skills
