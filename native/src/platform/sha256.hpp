// SHA-256 digests, on the system's hardware-accelerated implementation (OpenSSL's EVP on
// Linux, CNG on Windows): of bytes as they arrive (a download hashed in its sink) and of files.
#pragma once

#include <array>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os_error.hpp"

namespace mireval::platform {

// A digest fed piece by piece. Movable, not copyable.
class Sha256 {
 public:
  Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  ~Sha256();

  void update(std::string_view bytes);
  // The digest of everything fed so far; the object is used up by it.
  std::array<unsigned char, 32> finish();
  // The same as 64 lower-case hexadecimal digits.
  std::string finish_hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

struct Sha256Error {
  bool opening;  // the file could not be opened (else: a read failed)
  OsError error;
};

// The file's SHA-256 digest as 64 lower-case hexadecimal digits, read in pieces of `piece_size`
// bytes, with the failure's step.
std::expected<std::string, Sha256Error> sha256_file_digest(const std::filesystem::path& path,
                                                           std::size_t piece_size = 1 << 20);

// The same, with the error alone.
std::expected<std::string, OsError> sha256_file_hex(const std::filesystem::path& path);

}  // namespace mireval::platform
