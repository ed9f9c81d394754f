// Deleting one file.
#pragma once

#include <expected>
#include <filesystem>

#include "platform/os_error.hpp"

namespace mireval::platform {

// Deletes the file (not a folder). A file marked read-only on Windows is deleted as well: its
// read-only attribute is cleared first, and put back when the deletion still fails.
std::expected<void, OsError> remove_file(const std::filesystem::path& path);

}  // namespace mireval::platform
