// Deleting one file, or one folder with everything in it.
#pragma once

#include <expected>
#include <filesystem>

#include "platform/os_error.hpp"

namespace mireval::platform {

// Deletes the file (not a folder). A file marked read-only on Windows is deleted as well: its
// read-only attribute is cleared first, and put back when the deletion still fails.
std::expected<void, OsError> remove_file(const std::filesystem::path& path);

// Deletes the folder at `path` with everything in it; a link inside it (on Windows also a
// junction or another reparse point) is deleted itself and never followed, and so is `path`
// when it is a link or a file. Stops at the first entry that cannot be deleted. Folders
// nested deeper than the system's path length limit are deleted too (on POSIX each folder is
// opened relative to the one above it).
std::expected<void, OsError> remove_tree(const std::filesystem::path& path);

}  // namespace mireval::platform
