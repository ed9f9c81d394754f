// SHA-256 digests of files, read piece by piece.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "platform/os_error.hpp"

namespace mireval::platform {

struct Sha256Error {
  bool opening;  // the file could not be opened (else: a read failed)
  OsError error;
};

// The file's SHA-256 digest as 64 lower-case hexadecimal digits, read in pieces of `piece_size`
// bytes, with the failure's step.
std::expected<std::string, Sha256Error> sha256_file_digest(const std::filesystem::path& path,
                                                          std::size_t piece_size = 1 << 16);

// The same, with the error alone.
std::expected<std::string, OsError> sha256_file_hex(const std::filesystem::path& path);

}  // namespace mireval::platform
