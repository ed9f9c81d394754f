// Canonical paths and link checks, for code that must know where a path really leads before it
// writes or deletes there.
#pragma once

#include <expected>
#include <filesystem>

#include "platform/os_error.hpp"

namespace mireval::platform {

// The absolute form of an existing path with every link followed. Windows: the extended-length
// form beginning with \\?\, with junctions and other reparse points followed too. A path
// holding a NUL character names no file (the system would read it only up to the NUL).
std::expected<std::filesystem::path, OsError> canonical_path(const std::filesystem::path& path);

// Whether the entry at `path` is itself a link (a symbolic link; on Windows also a junction or
// any other reparse point), looked at without following it. A missing entry is no link.
std::expected<bool, OsError> is_link(const std::filesystem::path& path);

// Whether `inner` is `outer` or lies below it, compared component by component (both should be
// canonical). "/a/bc" does not lie below "/a/b".
bool path_is_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace mireval::platform
