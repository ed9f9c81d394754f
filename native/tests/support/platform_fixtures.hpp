// Links, file times and error texts that tests set up or expect, made the way each platform
// needs: mingw's std::filesystem cannot make links at all and sets write times in whole seconds.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace mireval::test {

// Why this system cannot give the tests symbolic links, or none when it can. Tests that need
// links skip with this reason.
std::optional<std::string> no_symlinks_reason();

// A symbolic link at `link` to `target` (relative targets are taken from the link's folder; a
// folder link when the target is a folder). Throws std::filesystem::filesystem_error on failure.
void make_symlink(const std::filesystem::path& target, const std::filesystem::path& link);

// Makes a FIFO at `path`, or answers why this system has none (Windows keeps its named pipes
// outside the file system); tests that need one skip with that reason.
std::optional<std::string> make_fifo(const std::filesystem::path& path);

// Sets the last-write time of `path` to `when`, to the system's full precision.
void set_modified_time(const std::filesystem::path& path, std::chrono::sys_time<std::chrono::nanoseconds> when);

// The system's error texts ("{message} (os error {code})") for a missing file in an existing
// folder, and for a path whose folder is missing too (the same on POSIX systems).
std::string not_found_text();
std::string folder_not_found_text();

// Why a test must leave the user's registry alone, or none where it is thrown away afterwards
// (scripts/windows-check says so with MIREVAL_DISPOSABLE_REGISTRY=1).
std::optional<std::string> registry_kept_reason();

// Whether the tests run under wine rather than on Windows itself (false off Windows).
bool under_wine();

}  // namespace mireval::test
