#include "platform/sha256.hpp"

#include <sodium.h>

#include <vector>

#include "platform/file_stream.hpp"

namespace mireval::platform {

std::expected<std::string, OsError> sha256_file_hex(const std::filesystem::path& path) {
  // Safe to call from any thread and more than once; picks the fastest implementation.
  [[maybe_unused]] static const int sodium_ready = sodium_init();
  auto file = InputFile::open(path);
  if (!file) return std::unexpected(file.error());
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<char> buffer(1 << 16);
  for (;;) {
    auto n = file->read(buffer.data(), buffer.size());
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()), *n);
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return std::string(hex);
}

}  // namespace mireval::platform
