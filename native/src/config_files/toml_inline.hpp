// Inline tables ("{ a = 1, b = { c = [2, 3] } }") changed as text, in place: the value is read
// only far enough to know where each member of each inline table stands, and one member is
// replaced, added or removed, so the rest of the text stays as the user wrote it (quotes,
// numbers, spacing, and the lines and comments of an array that spans lines).
//
// The text is a value as it stands in the file, from its first character: it may go on over
// several lines (LF between them) and be followed by a comment. Tables below it are named by
// their parts relative to the value: {} is the value itself, {"kovrin"} its member kovrin.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace mireval::commands {

// What an edit found. An error is the offset in the text where it could not be read on;
// nothing is changed then.
enum class InlineEdit {
  Done,
  NotATable,  // the value, or a name on the way to the table, holds something other than a table
};

// Makes `value` (TOML value text, one line) the value of `key` in the table: in the member's
// place when it is there, else as a new member at the end of the table; a table missing on the
// way is added as a member ("kovrin = { name = "kovrin" }").
std::expected<InlineEdit, std::size_t> set_inline_key(std::string& text, const std::vector<std::string>& table,
                                                      std::string_view key, std::string_view value);

// Removes the table (which lies below the value: `table` is not empty) whole: the member that
// holds it, or the dotted members that define it. Done also when the value holds no such table.
std::expected<InlineEdit, std::size_t> remove_inline_table(std::string& text, const std::vector<std::string>& table);

}  // namespace mireval::commands
