// Where a path really leads, for the checks before a log is deleted.
#pragma once

#include <expected>
#include <filesystem>

#include "platform/os_error.hpp"

namespace mireval::session_history {

// The absolute form of an existing path with every link followed.
std::expected<std::filesystem::path, platform::OsError> canonical_path(const std::filesystem::path& path);

// Whether `inner` is `outer` or lies below it, compared component by component ("/a/bc" does
// not lie below "/a/b"). Both should be canonical.
bool path_is_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace mireval::session_history
