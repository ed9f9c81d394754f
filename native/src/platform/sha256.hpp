// SHA-256 digests of files, read piece by piece.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "platform/os_error.hpp"

namespace mireval::platform {

// The file's SHA-256 digest as 64 lower-case hexadecimal digits.
std::expected<std::string, OsError> sha256_file_hex(const std::filesystem::path& path);

}  // namespace mireval::platform
