// The SHA-256 digest of a downloaded file, read in pieces so the file never has to fit in memory.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace mireval::skills {

// 64 lower-case hexadecimal digits. Errors: "Failed to open download: {}",
// "Failed to read download: {}" (the system's error text).
std::expected<std::string, std::string> sha256_file(const std::filesystem::path& path);

}  // namespace mireval::skills
