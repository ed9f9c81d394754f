// Finding an executable on a PATH value, as the platform's shell would.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mireval::platform {

// Splits a PATH value at the platform's separator, dropping empty entries (and, on Windows,
// the double quotes around an entry).
std::vector<std::string> split_path_list(std::string_view path_value);

// Looks `name` up in each folder of `path_value`. Linux: a regular file with the execute bit.
// Windows: the name as given when its extension is one of PATHEXT, else the name with each
// PATHEXT extension in turn. A name holding a separator is checked as it is. The answer is
// absolute: a relative PATH entry ("bin", ".") is taken from the current folder.
std::optional<std::filesystem::path> find_executable(std::string_view name, std::string_view path_value);

// `path` made absolute against the current folder (unchanged when that cannot be found).
std::filesystem::path absolute_path(const std::filesystem::path& path);

// The same, on the PATH of the application's environment store.
std::optional<std::filesystem::path> find_executable(std::string_view name);

}  // namespace mireval::platform
