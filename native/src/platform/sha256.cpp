#include "platform/sha256.hpp"

#include <vector>

#include "platform/file_stream.hpp"

namespace mireval::platform {

std::string Sha256::finish_hex() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(64);
  for (unsigned char byte : finish()) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0x0F];
  }
  return hex;
}

std::expected<std::string, Sha256Error> sha256_file_digest(const std::filesystem::path& path, std::size_t piece_size) {
  auto file = InputFile::open(path);
  if (!file) return std::unexpected(Sha256Error{true, file.error()});
  Sha256 digest;
  std::vector<char> buffer(piece_size == 0 ? 1 : piece_size);
  for (;;) {
    auto n = file->read(buffer.data(), buffer.size());
    if (!n) return std::unexpected(Sha256Error{false, n.error()});
    if (*n == 0) break;
    digest.update(std::string_view(buffer.data(), *n));
  }
  return digest.finish_hex();
}

std::expected<std::string, OsError> sha256_file_hex(const std::filesystem::path& path) {
  auto digest = sha256_file_digest(path);
  if (!digest) return std::unexpected(digest.error().error);
  return *digest;
}

}  // namespace mireval::platform
