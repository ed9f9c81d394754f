#include "config_files/toml_tables.hpp"

#include <fmt/format.h>

#include <algorithm>

#include <toml++/toml.h>

#include "base/text.hpp"
#include "config_files/text_lines.hpp"
#include "config_files/toml_inline.hpp"
#include "config_files/toml_lines.hpp"
#include "config_files/toml_sections.hpp"

namespace mireval::commands {
namespace {

using Parts = std::vector<std::string>;

bool begins_with(const Parts& whole, const Parts& prefix) {
  return whole.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), whole.begin());
}

Parts joined(const Parts& a, const Parts& b) {
  Parts all = a;
  all.insert(all.end(), b.begin(), b.end());
  return all;
}

// The file's lines with, for each key line, its full key path (the table it stands in, then its
// own key); key lines of an array of tables have none, since no table named here lies inside one.
struct KeyPaths {
  std::vector<TomlLine> kinds;
  std::vector<Parts> tables;  // per line: the table the line stands in
  std::vector<std::optional<Parts>> paths;
};

KeyPaths key_paths(const std::vector<std::string>& lines) {
  KeyPaths walk{classify_toml_lines(lines), {}, {}};
  Parts table;
  bool in_array = false;
  for (const TomlLine& kind : walk.kinds) {
    if (kind.is_header()) {
      table = kind.names;
      in_array = kind.kind == TomlLine::Kind::ArrayTable;
    }
    walk.tables.push_back(table);
    walk.paths.push_back(kind.kind == TomlLine::Kind::KeyValue && !in_array ? std::optional(joined(table, kind.names))
                                                                            : std::nullopt);
  }
  return walk;
}

// How the file defines a table: the first line that defines it decides.
struct Place {
  enum class Form { None, Header, Dotted, Inline } form = Form::None;
  std::size_t line = 0;  // Dotted and Inline: the first line that defines it
};

Place find_table(const KeyPaths& walk, const Parts& table) {
  for (std::size_t i = 0; i < walk.kinds.size(); ++i) {
    if (walk.kinds[i].kind == TomlLine::Kind::Table && walk.kinds[i].names == table) return {Place::Form::Header, i};
    if (!walk.paths[i]) continue;
    const Parts& path = *walk.paths[i];
    if (path.size() > table.size() && begins_with(path, table) && walk.tables[i].size() < table.size()) {
      return {Place::Form::Dotted, i};
    }
    if (begins_with(table, path)) return {Place::Form::Inline, i};
  }
  return {};
}

// The dotted key lines that define the table as the one at `first` does: in the same enclosing
// table, their paths going through it.
std::vector<std::size_t> dotted_group(const KeyPaths& walk, const Parts& table, std::size_t first) {
  std::vector<std::size_t> group;
  for (std::size_t i = first; i < walk.kinds.size(); ++i) {
    if (walk.paths[i] && walk.tables[i] == walk.tables[first] && begins_with(*walk.paths[i], table)) {
      group.push_back(i);
    }
  }
  return group;
}

// Replaces the value of the key line at `i`, keeping the key as written and a comment after it.
void replace_value(std::vector<std::string>& lines, const KeyPaths& walk, std::size_t i, std::string_view value) {
  const TomlLine& kind = walk.kinds[i];
  std::string line = lines[i].substr(0, kind.value_begin) + std::string(value);
  if (!kind.value_spans_lines) line += lines[i].substr(kind.value_end);
  const std::size_t last = last_line_of_value(walk.kinds, i);
  const auto at = [&](std::size_t index) { return lines.begin() + static_cast<std::ptrdiff_t>(index); };
  lines.erase(at(i + 1), at(last + 1));
  lines[i] = std::move(line);
}

// --- Inline tables: changed in place as text (toml_inline.hpp), read by the TOML reader.

// The key line at `i` with the lines that carry its value on, as one text (LF between).
std::string lines_of_value(const std::vector<std::string>& lines, const KeyPaths& walk, std::size_t i) {
  std::string text = lines[i];
  for (std::size_t j = i + 1; j <= last_line_of_value(walk.kinds, i); ++j) text += '\n' + lines[j];
  return text;
}

// The same from the value's first character on.
std::string value_text(const std::vector<std::string>& lines, const KeyPaths& walk, std::size_t i) {
  return lines_of_value(lines, walk, i).substr(walk.kinds[i].value_begin);
}

// The edited value text back in the place of the key line's value and its further lines.
void put_value_text(std::vector<std::string>& lines, const KeyPaths& walk, std::size_t i, std::string_view text) {
  const std::size_t last = last_line_of_value(walk.kinds, i);
  std::vector<std::string> edited = split_lines(lines[i].substr(0, walk.kinds[i].value_begin) + std::string(text));
  if (edited.empty()) edited.emplace_back();
  const auto at = [&](std::size_t index) { return lines.begin() + static_cast<std::ptrdiff_t>(index); };
  lines.erase(at(i), at(last + 1));
  lines.insert(at(i), edited.begin(), edited.end());
}

// Why the inline table at the key line `i` cannot be edited: where its value could not be read,
// as a line and column of the file.
std::string unreadable_inline(const std::vector<std::string>& lines, const KeyPaths& walk, std::size_t i,
                              std::size_t offset) {
  const std::string text = value_text(lines, walk, i);
  const std::string_view before = std::string_view(text).substr(0, std::min(offset, text.size()));
  const auto line_ends = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t column =
      line_ends == 0 ? walk.kinds[i].value_begin + before.size() : before.size() - before.rfind('\n') - 1;
  return fmt::format("无法在原处修改内联表 {}，文件未改动: unreadable value at line {}, column {}",
                     dotted_key_text(*walk.paths[i]), i + line_ends + 1, column + 1);
}

// The parts of `table` below the key line's own path.
Parts below_line(const KeyPaths& walk, std::size_t i, const Parts& table) {
  return Parts(table.begin() + static_cast<std::ptrdiff_t>(walk.paths[i]->size()), table.end());
}

// The table inside the value of the key line at `i`, read by the TOML reader; none when the value
// cannot be read alone or holds no such table.
std::optional<toml::table> inline_table_at(const std::vector<std::string>& lines, const KeyPaths& walk, std::size_t i,
                                           const Parts& table) {
  const std::string text = lines_of_value(lines, walk, i);
  if (!base::is_valid_utf8(text)) return std::nullopt;
  toml::table document;
  try {
    document = toml::parse(text);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
  // The text's document holds the line's own key; the table lies at or below its value.
  toml::table* current = &document;
  for (std::size_t depth = walk.paths[i]->size() - walk.kinds[i].names.size(); depth < table.size(); ++depth) {
    toml::node* next = current->get(table[depth]);
    current = next ? next->as_table() : nullptr;
    if (!current) return std::nullopt;
  }
  return *current;
}

// The lines a header's table is made of: the header, and the lines of its run up to the last
// that holds any of its keys or values; blank and comment lines after that belong to what
// follows.
std::size_t last_line_of_table(const KeyPaths& walk, std::size_t header) {
  std::size_t last = header;
  for (std::size_t j = header + 1; j < walk.kinds.size() && !walk.kinds[j].is_header(); ++j) {
    if (walk.kinds[j].kind != TomlLine::Kind::Other || walk.kinds[j].continued) last = j;
  }
  return last;
}

}  // namespace

std::expected<bool, std::string> set_table_key(std::vector<std::string>& lines, std::string_view table_text,
                                               std::string_view key, std::string_view value) {
  const Parts table = dotted_parts(table_text);
  const KeyPaths walk = key_paths(lines);
  const Place place = find_table(walk, table);
  switch (place.form) {
    case Place::Form::None: return false;
    case Place::Form::Header: set_toml_key(lines, table_text, key, fmt::format("{} = {}", key, value)); return true;
    case Place::Form::Dotted: {
      const Parts target = joined(table, {std::string(key)});
      const std::vector<std::size_t> group = dotted_group(walk, table, place.line);
      bool replaced = false;
      // From the last, so that removing a value's further lines moves no line still to come.
      for (auto it = group.rbegin(); it != group.rend(); ++it) {
        if (*walk.paths[*it] != target) continue;
        replace_value(lines, walk, *it, value);
        replaced = true;
      }
      if (replaced) return true;
      const std::size_t after = last_line_of_value(walk.kinds, group.back());
      const std::string& last = lines[group.back()];
      const std::string indent = last.substr(0, last.find_first_not_of(" \t"));
      const Parts own(target.begin() + static_cast<std::ptrdiff_t>(walk.tables[place.line].size()), target.end());
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after) + 1,
                   fmt::format("{}{} = {}", indent, dotted_key_text(own), value));
      return true;
    }
    case Place::Form::Inline: {
      std::string text = value_text(lines, walk, place.line);
      auto edited = set_inline_key(text, below_line(walk, place.line, table), key, value);
      if (!edited) return std::unexpected(unreadable_inline(lines, walk, place.line, edited.error()));
      if (*edited == InlineEdit::NotATable) return false;
      put_value_text(lines, walk, place.line, text);
      return true;
    }
  }
  return false;
}

std::expected<void, std::string> remove_table(std::vector<std::string>& lines, std::string_view table_text) {
  const Parts table = dotted_parts(table_text);
  const KeyPaths walk = key_paths(lines);
  // Each line either goes, is kept, or (the key line of an inline table that holds the table)
  // is edited with its further lines.
  std::vector<bool> goes(lines.size(), false);
  std::vector<std::optional<std::string>> edited(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (walk.kinds[i].is_header() && begins_with(walk.kinds[i].names, table)) {
      const std::size_t last = last_line_of_table(walk, i);
      std::fill(goes.begin() + static_cast<std::ptrdiff_t>(i), goes.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                true);
      continue;
    }
    if (!walk.paths[i] || goes[i]) continue;
    const Parts& path = *walk.paths[i];
    const std::size_t last = last_line_of_value(walk.kinds, i);
    if (begins_with(path, table)) {
      std::fill(goes.begin() + static_cast<std::ptrdiff_t>(i), goes.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                true);
    } else if (begins_with(table, path)) {
      std::string text = value_text(lines, walk, i);
      auto removed = remove_inline_table(text, below_line(walk, i, table));
      if (!removed) return std::unexpected(unreadable_inline(lines, walk, i, removed.error()));
      if (*removed == InlineEdit::Done) edited[i] = lines[i].substr(0, walk.kinds[i].value_begin) + text;
    }
  }

  std::vector<std::string> kept;
  kept.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (goes[i]) {
      // A table that goes from between blank lines leaves one of them; from the start or the
      // end of the file, none.
      if (walk.kinds[i].is_header()) {
        std::size_t next = i;
        while (next < lines.size() && goes[next]) ++next;
        const bool only_blanks_before =
            std::all_of(kept.begin(), kept.end(), [](const auto& l) { return is_blank(l); });
        if (only_blanks_before || next == lines.size() || is_blank(lines[next])) {
          while (!kept.empty() && is_blank(kept.back())) kept.pop_back();
        }
      }
      continue;
    }
    if (edited[i]) {
      for (std::string& line : split_lines(*edited[i])) kept.push_back(std::move(line));
      i = last_line_of_value(walk.kinds, i);
      continue;
    }
    kept.push_back(std::move(lines[i]));
  }
  lines = std::move(kept);
  return {};
}

std::optional<std::string> read_table_value(const std::vector<std::string>& lines, std::string_view table_text,
                                            std::string_view key) {
  const Parts table = dotted_parts(table_text);
  const KeyPaths walk = key_paths(lines);
  const Place place = find_table(walk, table);
  switch (place.form) {
    case Place::Form::None: return std::nullopt;
    case Place::Form::Header: return read_toml_value(lines, table_text, key);
    case Place::Form::Dotted: {
      const Parts target = joined(table, {std::string(key)});
      for (std::size_t i : dotted_group(walk, table, place.line)) {
        if (*walk.paths[i] != target || !base::is_valid_utf8(lines[i])) continue;
        auto parsed = parse_key_value(lines[i]);
        if (parsed && !parsed->second.empty()) return parsed->second;
      }
      return std::nullopt;
    }
    case Place::Form::Inline: {
      auto found = inline_table_at(lines, walk, place.line, table);
      if (!found) return std::nullopt;
      auto text = found->get_as<std::string>(key);
      if (!text || text->get().empty()) return std::nullopt;
      return text->get();
    }
  }
  return std::nullopt;
}

std::string toml_basic_string(std::string_view value) {
  std::string escaped = "\"";
  escaped.reserve(value.size() + 2);
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '"': escaped += "\\\""; break;
      case '\b': escaped += "\\b"; break;
      case '\n': escaped += "\\n"; break;
      case '\f': escaped += "\\f"; break;
      case '\r': escaped += "\\r"; break;
      default:
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
          escaped += fmt::format("\\u{:04X}", byte);
        } else {
          escaped += c;
        }
    }
  }
  escaped += '"';
  return escaped;
}

}  // namespace mireval::commands
