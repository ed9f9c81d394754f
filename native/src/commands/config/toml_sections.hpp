// Keys of one TOML table (or of the root) changed and read line by line. A table is the run of
// lines from its "[name]" header to the next header of either kind ("[other]" or "[[other]]");
// headers may carry a comment and quoted names, keys may be quoted, and nothing inside a
// multi-line string or array counts (see toml_lines.hpp). Every change is parsed before it is
// written (toml_check.hpp).
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/config/backups.hpp"

namespace mireval::config {

// Makes `line` the line of `key` in `section` (none: the root): every key line there is
// replaced in place; a missing key is added at the end of the section's first run (before the
// blank lines that precede the next header), or in a new section at the end of the file.
// The file is backed up through `backups` before its first change in the call.
std::expected<void, std::string> set_toml_key(CallBackups& backups, const std::filesystem::path& path,
                                              std::optional<std::string_view> section, std::string_view key,
                                              std::string_view line);

// Removes every line of `key` in `section`. A missing file is fine and stays missing; an
// existing one is written back even when nothing matched.
std::expected<void, std::string> remove_toml_key(const std::filesystem::path& path,
                                                 std::optional<std::string_view> section, std::string_view key);

// The first non-empty value of `key` in `section`; none when the file is missing, not UTF-8
// or has no such value.
std::optional<std::string> read_toml_value(const std::filesystem::path& path, std::optional<std::string_view> section,
                                           std::string_view key);

}  // namespace mireval::config
