// Keys of a TOML table wherever the file defines it: under its own "[a.b]" header, as dotted
// keys of an enclosing table ("b.key = …" under "[a]", "a.b.key = …" in the root), or as an
// inline table ("a = { b = { … } }", "b = { … }" under "[a]"). Tables are named by their dotted
// parts without quotes ("model_providers.kovrin").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mireval::commands {

// Makes `value` (TOML value text: "\"x\"", "true") the value of `key` in the table, in the
// form the file already gives the table. False when the file defines the table in none of
// these forms (nothing is changed then; the caller places a new table), also when the table's
// name is already taken by a value that is no table or by an inline table that spans lines.
bool set_table_key(std::vector<std::string>& lines, std::string_view table, std::string_view key,
                   std::string_view value);

// Removes `key` from the table, in whichever form the file defines it.
void remove_table_key(std::vector<std::string>& lines, std::string_view table, std::string_view key);

// The first non-empty text value of `key` in the table; none when there is none.
std::optional<std::string> read_table_value(const std::vector<std::string>& lines, std::string_view table,
                                            std::string_view key);

// `value` as a TOML basic string: backslash, double quote and control characters other than
// tab escaped.
std::string toml_basic_string(std::string_view value);

}  // namespace mireval::commands
