// Keys of one TOML table (or of the root) changed and read in a file's lines. A table is the
// run of lines from its "[name]" header to the next header of either kind ("[other]" or
// "[[other]]"); headers may carry a comment and quoted names, keys may be quoted, and nothing
// inside a multi-line string or array counts (see toml_lines.hpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mireval::commands {

// Makes `line` the line of `key` in `section` (none: the root): every key line there is
// replaced in place; a missing key is added at the end of the section's first run (before the
// blank lines that precede the next header), or in a new section at the end of the file.
void set_toml_key(std::vector<std::string>& lines, std::optional<std::string_view> section, std::string_view key,
                  std::string_view line);

// Removes every line of `key` in `section`.
void remove_toml_key(std::vector<std::string>& lines, std::optional<std::string_view> section, std::string_view key);

// The first non-empty value of `key` in `section`, unquoted as parse_key_value does; a line
// that is not UTF-8 gives no value. None when there is no such value.
std::optional<std::string> read_toml_value(const std::vector<std::string>& lines,
                                           std::optional<std::string_view> section, std::string_view key);

}  // namespace mireval::commands
