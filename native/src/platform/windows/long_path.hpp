// Paths as the Windows file API takes them past 260 characters, and errors that say which file.
//
// Without the system's long-path switch (off by default, and the manifest's longPathAware only
// counts when it is on) the file API refuses a path of MAX_PATH characters or more, unless the
// path takes the extended-length form "\\?\C:\..." ("\\?\UNC\server\share\..."), which the
// system passes on without any parsing. Every call of the platform layer that names a file
// goes through `system_path`.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/os_error.hpp"

namespace mireval::platform {

// `path` as the file API should get it: a path shorter than a folder may be (MAX_PATH less the
// 12 characters of an 8.3 name) as it is; a longer one made absolute, with "/" as "\" and "."
// and ".." resolved as the system would, in the extended-length form. A path in that form or
// a device path already stays as it is.
std::wstring system_path(const std::filesystem::path& path);

// The absolute form of `path` as the system makes it (every "/" a backslash, "." and ".."
// resolved), of any length; `path` itself when the system cannot make it absolute.
std::filesystem::path absolute_path(const std::filesystem::path& path);

// The error `code` of a call on `path`, naming the path where the system's text alone would
// not tell which file it was: a file another program holds open ("{path} is in use by another
// program: {text}") or a path too long even so ("{path}: {text}").
OsError path_error(const std::filesystem::path& path, DWORD code);

// path_error for the last failed call of this thread.
OsError last_path_error(const std::filesystem::path& path);

}  // namespace mireval::platform
