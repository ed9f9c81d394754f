// Keys of a TOML table wherever the file defines it: under its own "[a.b]" header, as dotted
// keys of an enclosing table ("b.key = …" under "[a]", "a.b.key = …" in the root), or as an
// inline table ("a = { b = { … } }", "b = { … }" under "[a]"). Tables are named by their dotted
// parts without quotes ("model_providers.kovrin").
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mireval::commands {

// Makes `value` (TOML value text, one line: "\"x\"", "true") the value of `key` in the table,
// in the form the file already gives the table; an inline table is edited in place, whether
// it stands on one line or spans several. False when the file defines the table in none of
// these forms (nothing is changed then; the caller places a new table), also when the table's
// name is already taken by a value that is no table. Error, with nothing changed, when an inline
// table that holds it cannot be read: "无法在原处修改内联表 {}，文件未改动: {}".
std::expected<bool, std::string> set_table_key(std::vector<std::string>& lines, std::string_view table,
                                               std::string_view key, std::string_view value);

// Removes the table whole, in every form the file defines it: its header with the lines under
// it (up to its last key line; blank and comment lines before the next header stay), the
// headers of the tables below it ("[a.b.c]" for the table a.b) with theirs, its dotted keys,
// and its member of an inline table. Error as set_table_key's, with nothing changed.
std::expected<void, std::string> remove_table(std::vector<std::string>& lines, std::string_view table);

// The first non-empty text value of `key` in the table; none when there is none.
std::optional<std::string> read_table_value(const std::vector<std::string>& lines, std::string_view table,
                                            std::string_view key);

// `value` as a TOML basic string: backslash, double quote and control characters other than
// tab escaped.
std::string toml_basic_string(std::string_view value);

}  // namespace mireval::commands
