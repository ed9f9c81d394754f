#include "config_files/toml_inline.hpp"

#include <algorithm>
#include <optional>

#include "config_files/toml_scan.hpp"

namespace mireval::commands {
namespace {

using Parts = std::vector<std::string>;

bool begins_with(const Parts& whole, const Parts& prefix) {
  return whole.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), whole.begin());
}

// One change of the text: `length` characters at `at` become `replacement`.
struct Splice {
  std::size_t at = 0;
  std::size_t length = 0;
  std::string replacement;
};

std::string member_text(const Parts& key, std::string_view value) {
  return dotted_key_text(key) + " = " + std::string(value);
}

// A new member at the end of the table.
Splice add_member(const InlineTable& table, const Parts& key, std::string_view value) {
  // Appended to a prefix rather than `" " + text`: GCC 12 warns wrongly about that operator.
  std::string text = table.members.empty() ? " " : ", ";
  text += member_text(key, value);
  if (table.members.empty()) return {table.open + 1, table.close - table.open - 1, text + " "};
  return {table.members.back().value_end, 0, text};
}

bool is_blank_char(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The member's own lines, when it stands on lines of its own in a table that spans lines:
// from the start of its first line to the end of its last (its comma and its comment
// included). None when anything else shares them.
std::optional<Splice> own_lines(std::string_view text, const InlineTable& table, std::size_t index) {
  const InlineMember& member = table.members[index];
  const std::size_t line_start = text.rfind('\n', member.begin);
  if (line_start == std::string_view::npos || line_start < table.open) return std::nullopt;
  for (std::size_t i = line_start + 1; i < member.begin; ++i) {
    if (!is_blank_char(text[i])) return std::nullopt;
  }
  std::size_t i = member.value_end;
  while (i < text.size() && is_blank_char(text[i])) ++i;
  if (i < text.size() && text[i] == ',') ++i;
  while (i < text.size() && is_blank_char(text[i])) ++i;
  if (i < text.size() && text[i] == '#') i = text.find('\n', i);
  if (i >= text.size() || text[i] != '\n') return std::nullopt;
  return Splice{line_start + 1, i + 1 - (line_start + 1), ""};
}

// The member at `index` taken out with the comma that parts it from its neighbour. On lines of
// its own it goes with them, so the comments beside the other members stay with theirs.
Splice remove_member(std::string_view text, const InlineTable& table, std::size_t index) {
  if (auto lines = own_lines(text, table, index)) return *lines;
  const auto& members = table.members;
  if (members.size() == 1) return {table.open + 1, table.close - table.open - 1, ""};
  if (index + 1 < members.size()) return {members[index].begin, members[index + 1].begin - members[index].begin, ""};
  return {members[index - 1].value_end, members[index].value_end - members[index - 1].value_end, ""};
}

// The member of `table` through which the path leads on: its key is a leading part of `path`
// and its value an inline table. False in `ok` when the key is such a part but its value is no
// table.
const InlineMember* member_on_the_way(const InlineTable& table, const Parts& path, bool& ok) {
  ok = true;
  for (const InlineMember& member : table.members) {
    if (member.key.size() >= path.size() || !begins_with(path, member.key)) continue;
    if (!member.table) ok = false;
    return member.table ? &member : nullptr;
  }
  return nullptr;
}

Parts rest_of(const Parts& path, std::size_t from) {
  return Parts(path.begin() + static_cast<std::ptrdiff_t>(from), path.end());
}

// The splice that sets `key` in the table `path` below the table `at`; none when a name on the
// way holds something other than a table. Steps down one table per part of `path`.
std::optional<Splice> set_in(const ScannedValue& value, std::size_t at, Parts path, std::string_view key,
                             std::string_view text) {
  for (;;) {
    const InlineTable& table = value.tables[at];
    Parts target = path;
    target.emplace_back(key);
    for (const InlineMember& member : table.members) {
      if (member.key == target)
        return Splice{member.value_begin, member.value_end - member.value_begin, std::string(text)};
    }
    bool ok = true;
    if (const InlineMember* on = member_on_the_way(table, target, ok)) {
      path = rest_of(path, on->key.size());
      at = *on->table;
      continue;
    }
    if (!ok) return std::nullopt;
    // The table defined here by dotted keys ("kovrin.name = ..."), or here itself: one more member.
    const bool dotted_here = std::any_of(table.members.begin(), table.members.end(),
                                         [&](const InlineMember& m) { return begins_with(m.key, path); });
    if (path.empty() || dotted_here) return add_member(table, target, text);
    // Missing: a member holding the new table, written on one line.
    const std::string inner = "{ " + member_text({std::string(key)}, text) + " }";
    return add_member(table, path, inner);
  }
}

// The splice that removes one member of the table `path` below the value; none when no member
// holds part of it.
std::optional<Splice> remove_one_in(std::string_view text, const ScannedValue& value, Parts path) {
  std::size_t at = 0;
  for (;;) {
    const InlineTable& table = value.tables[at];
    for (std::size_t index = 0; index < table.members.size(); ++index) {
      if (begins_with(table.members[index].key, path)) return remove_member(text, table, index);
    }
    bool ok = true;
    const InlineMember* on = member_on_the_way(table, path, ok);
    if (!on) return std::nullopt;
    path = rest_of(path, on->key.size());
    at = *on->table;
  }
}

// The value read for an edit: an error where it could not be read, none when it is no table.
std::expected<std::optional<ScannedValue>, std::size_t> read_value(std::string_view text) {
  ScannedValue value = scan_value(text, 0);
  if (value.unreadable) return std::unexpected(*value.unreadable);
  if (!value.inline_table) return std::nullopt;
  return value;
}

void splice_into(std::string& text, const Splice& splice) {
  text.replace(splice.at, splice.length, splice.replacement);
}

}  // namespace

std::expected<InlineEdit, std::size_t> set_inline_key(std::string& text, const Parts& table, std::string_view key,
                                                      std::string_view value) {
  auto read = read_value(text);
  if (!read) return std::unexpected(read.error());
  if (!*read) return InlineEdit::NotATable;
  auto splice = set_in(**read, 0, table, key, value);
  if (!splice) return InlineEdit::NotATable;
  splice_into(text, *splice);
  return InlineEdit::Done;
}

std::expected<InlineEdit, std::size_t> remove_inline_table(std::string& text, const Parts& table) {
  // One member at a time, each read afresh: a removal moves what follows it.
  for (;;) {
    auto read = read_value(text);
    if (!read) return std::unexpected(read.error());
    if (!*read) return InlineEdit::NotATable;
    auto splice = remove_one_in(text, **read, table);
    if (!splice) return InlineEdit::Done;
    splice_into(text, *splice);
  }
}

}  // namespace mireval::commands
