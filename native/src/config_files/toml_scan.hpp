// The one reader of TOML text that the editor has: keys, strings with their escapes, and values
// with their brackets. It reads a value only as far as an edit needs (where it ends, where the
// members of its inline tables stand) and never builds the value; the whole file is parsed by
// toml++ once it is edited. Nesting is followed with a stack of its own, not by recursion, so a
// file nested a hundred thousand levels deep costs no more stack than a flat one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mireval::commands {

// A key or a table's name, one part per dotted component, quotes decoded.
using TomlPath = std::vector<std::string>;

// How deep arrays and inline tables may nest: far more than a configuration file needs (toml++
// itself stops at 256). A file nested deeper is refused.
inline constexpr std::size_t kMaxTomlNesting = 128;

// The dotted key (bare, "basic" or 'literal' parts, quotes decoded) that begins at `i` after
// any blanks; `i` ends after it and its trailing blanks. None when no key stands there.
std::optional<TomlPath> read_dotted_key(std::string_view text, std::size_t& i);

// Parts joined into a dotted key as TOML writes it: bare where they can be, quoted otherwise.
std::string dotted_key_text(const TomlPath& parts);

// `value` as a TOML basic string: backslash, double quote and control characters other than
// tab escaped.
std::string toml_basic_string(std::string_view value);

// One member of an inline table, as offsets into the scanned text.
struct InlineMember {
  TomlPath key;
  std::size_t begin = 0;  // the key's first character
  std::size_t value_begin = 0;
  std::size_t value_end = 0;         // after the value's last character
  std::optional<std::size_t> table;  // the value, when it is an inline table: its index in `tables`
};

struct InlineTable {
  std::size_t open = 0;   // the "{"
  std::size_t close = 0;  // the "}"
  std::vector<InlineMember> members;
};

struct ScannedValue {
  // After the value. A value that is not TOML ends where its brackets and strings close, or at
  // the end of its line when none is open (a value that spans lines is never cut short).
  std::size_t end = 0;
  // Where the value stops being TOML, when it does.
  std::optional<std::size_t> unreadable;
  // Nested deeper than kMaxTomlNesting (then `unreadable` is where).
  bool too_deep = false;
  // The inline tables of the value, outermost first: tables[0] is the value itself when it is
  // an inline table (and `unreadable` is empty).
  std::vector<InlineTable> tables;
  // The value is an inline table, read whole.
  bool inline_table = false;
};

// The value that begins at `begin` (on its first character). Its text may go on over several
// lines (LF between them); arrays and, as newer TOML allows, inline tables may hold line ends
// and comments between their elements. Offsets are into `text`.
ScannedValue scan_value(std::string_view text, std::size_t begin);

}  // namespace mireval::commands
