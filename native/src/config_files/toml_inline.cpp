#include "config_files/toml_inline.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "config_files/toml_lines.hpp"

namespace mireval::commands {
namespace {

using Parts = std::vector<std::string>;

struct InlineTable;

struct Member {
  Parts key;
  std::size_t begin = 0;  // the key's first character
  std::size_t value_begin = 0;
  std::size_t value_end = 0;           // after the value's last character
  std::unique_ptr<InlineTable> table;  // when the value is an inline table
};

struct InlineTable {
  std::size_t open = 0;   // the "{"
  std::size_t close = 0;  // the "}"
  std::vector<Member> members;
};

bool begins_with(const Parts& whole, const Parts& prefix) {
  return whole.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), whole.begin());
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads one value: where it ends, and where the members of its inline tables stand. Only as
// much of TOML as tells a value's end is checked; the whole file is checked once edited.
class ValueReader {
 public:
  explicit ValueReader(std::string_view text) : text_(text) {}

  // The value at `i`, which ends after it; `table` receives it when it is an inline table.
  bool value(std::size_t& i, std::unique_ptr<InlineTable>* table) {
    if (i >= text_.size()) return false;
    switch (text_[i]) {
      case '{': return inline_table(i, table);
      case '[': return array(i);
      case '"':
      case '\'': return string(i);
      default: return bare(i);
    }
  }

 private:
  char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

  void skip_blanks(std::size_t& i) const {
    while (at(i) == ' ' || at(i) == '\t' || at(i) == '\r') ++i;
  }

  // Blanks, line ends and comments: what may stand between the elements of an array (and, as
  // newer TOML allows, between the members of an inline table).
  void skip_space(std::size_t& i) const {
    for (;;) {
      skip_blanks(i);
      if (at(i) == '#') {
        while (i < text_.size() && text_[i] != '\n') ++i;
      } else if (at(i) == '\n') {
        ++i;
      } else {
        return;
      }
    }
  }

  bool inline_table(std::size_t& i, std::unique_ptr<InlineTable>* out) {
    auto table = std::make_unique<InlineTable>();
    table->open = i++;
    skip_space(i);
    while (at(i) != '}') {
      Member member;
      member.begin = i;
      auto key = read_dotted_key(text_, i);
      if (!key || at(i) != '=') return false;
      member.key = std::move(*key);
      ++i;
      skip_blanks(i);
      member.value_begin = i;
      if (!value(i, &member.table)) return false;
      member.value_end = i;
      table->members.push_back(std::move(member));
      skip_space(i);
      if (at(i) == ',') {
        ++i;
        skip_space(i);
      } else if (at(i) != '}') {
        return false;
      }
    }
    table->close = i++;
    if (out) *out = std::move(table);
    return true;
  }

  bool array(std::size_t& i) {
    ++i;
    for (;;) {
      skip_space(i);
      if (at(i) == ']') break;
      if (!value(i, nullptr)) return false;
      skip_space(i);
      if (at(i) == ',') {
        ++i;
      } else if (at(i) != ']') {
        return false;
      }
    }
    ++i;
    return true;
  }

  bool string(std::size_t& i) {
    const char quote = text_[i];
    const bool basic = quote == '"';
    if (text_.substr(i, 3) == std::string(3, quote)) {
      for (i += 3; i < text_.size(); ++i) {
        if (basic && text_[i] == '\\') {
          ++i;
        } else if (text_.substr(i, 3) == std::string(3, quote)) {
          i += 3;
          // Up to two more quotes belong to the content.
          for (int more = 0; more < 2 && at(i) == quote; ++more) ++i;
          return true;
        }
      }
      return false;
    }
    for (++i; i < text_.size() && text_[i] != '\n'; ++i) {
      if (basic && text_[i] == '\\') {
        ++i;
      } else if (text_[i] == quote) {
        ++i;
        return true;
      }
    }
    return false;
  }

  // A number, boolean, date or time: up to the next blank or separator, except the blank
  // between a date and its time ("1979-05-27 07:32:00").
  bool bare(std::size_t& i) {
    const std::size_t start = i;
    auto ends = [&](char c) { return std::string_view(" \t\r\n,]}#=[{\"'").find(c) != std::string_view::npos; };
    while (i < text_.size() && !ends(text_[i])) ++i;
    const std::string_view token = text_.substr(start, i - start);
    const bool date = token.size() == 10 && token[4] == '-' && token[7] == '-' && is_digit(token[0]);
    if (date && at(i) == ' ' && is_digit(at(i + 1))) {
      for (++i; i < text_.size() && !ends(text_[i]);) ++i;
    }
    return i > start;
  }

  std::string_view text_;
};

// The inline table that the text's value is; null when the value is something else. Error:
// where reading stopped.
std::expected<std::unique_ptr<InlineTable>, std::size_t> read_value(std::string_view text) {
  std::size_t i = 0;
  std::unique_ptr<InlineTable> table;
  if (!ValueReader(text).value(i, &table)) return std::unexpected(i);
  return table;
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

// The member at `index` taken out with the comma that parts it from its neighbour.
Splice remove_member(const InlineTable& table, std::size_t index) {
  const auto& members = table.members;
  if (members.size() == 1) return {table.open + 1, table.close - table.open - 1, ""};
  if (index + 1 < members.size()) return {members[index].begin, members[index + 1].begin - members[index].begin, ""};
  return {members[index - 1].value_end, members[index].value_end - members[index - 1].value_end, ""};
}

// The member of `table` through which the path leads on: its key is a leading part of `path`
// and its value an inline table. False in `ok` when the key is such a part but its value is no
// table.
const Member* member_on_the_way(const InlineTable& table, const Parts& path, bool& ok) {
  ok = true;
  for (const Member& member : table.members) {
    if (member.key.size() >= path.size() || !begins_with(path, member.key)) continue;
    if (!member.table) ok = false;
    return member.table ? &member : nullptr;
  }
  return nullptr;
}

Parts rest_of(const Parts& path, std::size_t from) {
  return Parts(path.begin() + static_cast<std::ptrdiff_t>(from), path.end());
}

// The splice that sets `key` in the table `path` below `table`; none when a name on the way
// holds something other than a table.
std::optional<Splice> set_in(const InlineTable& table, const Parts& path, std::string_view key,
                             std::string_view value) {
  Parts target = path;
  target.emplace_back(key);
  for (const Member& member : table.members) {
    if (member.key == target)
      return Splice{member.value_begin, member.value_end - member.value_begin, std::string(value)};
  }
  bool ok = true;
  if (const Member* on = member_on_the_way(table, target, ok)) {
    return set_in(*on->table, rest_of(path, on->key.size()), key, value);
  }
  if (!ok) return std::nullopt;
  // The table defined here by dotted keys ("kovrin.name = ..."), or here itself: one more member.
  const bool dotted_here = std::any_of(table.members.begin(), table.members.end(),
                                       [&](const Member& m) { return begins_with(m.key, path); });
  if (path.empty() || dotted_here) return add_member(table, target, value);
  // Missing: a member holding the new table, written on one line.
  const std::string inner = "{ " + member_text({std::string(key)}, value) + " }";
  return add_member(table, path, inner);
}

// The splice that removes one member of the table `path` below `table`; none when no member
// holds part of it.
std::optional<Splice> remove_one_in(const InlineTable& table, const Parts& path) {
  for (std::size_t index = 0; index < table.members.size(); ++index) {
    if (begins_with(table.members[index].key, path)) return remove_member(table, index);
  }
  bool ok = true;
  if (const Member* on = member_on_the_way(table, path, ok))
    return remove_one_in(*on->table, rest_of(path, on->key.size()));
  return std::nullopt;
}

void splice_into(std::string& text, const Splice& splice) {
  text.replace(splice.at, splice.length, splice.replacement);
}

}  // namespace

std::expected<InlineEdit, std::size_t> set_inline_key(std::string& text, const Parts& table, std::string_view key,
                                                      std::string_view value) {
  auto parsed = read_value(text);
  if (!parsed) return std::unexpected(parsed.error());
  if (!*parsed) return InlineEdit::NotATable;
  auto splice = set_in(**parsed, table, key, value);
  if (!splice) return InlineEdit::NotATable;
  splice_into(text, *splice);
  return InlineEdit::Done;
}

std::expected<InlineEdit, std::size_t> remove_inline_table(std::string& text, const Parts& table) {
  // One member at a time, each read afresh: a removal moves what follows it.
  for (;;) {
    auto parsed = read_value(text);
    if (!parsed) return std::unexpected(parsed.error());
    if (!*parsed) return InlineEdit::NotATable;
    auto splice = remove_one_in(**parsed, table);
    if (!splice) return InlineEdit::Done;
    splice_into(text, *splice);
  }
}

}  // namespace mireval::commands
