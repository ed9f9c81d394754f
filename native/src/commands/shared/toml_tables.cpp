#include "commands/shared/toml_tables.hpp"

#include <fmt/format.h>

#include <sstream>

#include <toml++/toml.h>

#include "base/text.hpp"
#include "commands/shared/text_lines.hpp"
#include "commands/shared/toml_lines.hpp"
#include "commands/shared/toml_sections.hpp"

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

void remove_line_with_value(std::vector<std::string>& lines, const KeyPaths& walk, std::size_t i) {
  const std::size_t last = last_line_of_value(walk.kinds, i);
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.begin() + static_cast<std::ptrdiff_t>(last + 1));
}

// --- Inline tables: the one line is read by the TOML reader, changed and written back whole.

constexpr toml::format_flags kInlineFormat =
    toml::format_flags::allow_unicode_strings | toml::format_flags::allow_real_tabs_in_strings |
    toml::format_flags::allow_binary_integers | toml::format_flags::allow_octal_integers |
    toml::format_flags::allow_hexadecimal_integers;

// The table inside the value of a key line (whose full key path is `path`), created on the way
// where `create` allows; none when the line cannot be read alone or a name on the way holds
// something other than a table.
struct InlineEdit {
  toml::table document;  // the line alone
  toml::table* target = nullptr;
};

std::optional<InlineEdit> open_inline(const std::string& line, const TomlLine& kind, const Parts& path,
                                      const Parts& table, bool create) {
  if (kind.value_spans_lines || !base::is_valid_utf8(line)) return std::nullopt;
  InlineEdit edit;
  try {
    edit.document = toml::parse(line);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
  // The line's document holds its own key path; the table lies at or below its value.
  toml::table* current = &edit.document;
  for (std::size_t depth = path.size() - kind.names.size(); depth < table.size(); ++depth) {
    toml::node* next = current->get(table[depth]);
    if (!next) {
      if (!create) return std::nullopt;
      toml::table added;
      added.is_inline(true);
      current->insert_or_assign(table[depth], std::move(added));
      next = current->get(table[depth]);
    }
    current = next->as_table();
    if (!current) return std::nullopt;
  }
  edit.target = current;
  return edit;
}

// The key line rewritten with the changed inline value, its key and comment kept.
std::string written_inline(const std::string& line, const TomlLine& kind, InlineEdit& edit) {
  // The line's own value: the document's node at the line's key.
  toml::node* value = &edit.document;
  for (const std::string& name : kind.names) value = value->as_table()->get(name);
  toml::table holder;
  holder.insert("v", *value);
  std::ostringstream out;
  out << toml::toml_formatter(holder, kInlineFormat);
  const std::string text(base::trim(out.str()));
  return line.substr(0, kind.value_begin) + text.substr(text.find('=') + 2) + line.substr(kind.value_end);
}

std::optional<toml::table> value_node(std::string_view value) {
  try {
    return toml::parse(fmt::format("v = {}", value));
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

}  // namespace

bool set_table_key(std::vector<std::string>& lines, std::string_view table_text, std::string_view key,
                   std::string_view value) {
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
      auto edit = open_inline(lines[place.line], walk.kinds[place.line], *walk.paths[place.line], table, true);
      auto node = value_node(value);
      if (!edit || !node) return false;
      edit->target->insert_or_assign(key, std::move(*node->get("v")));
      lines[place.line] = written_inline(lines[place.line], walk.kinds[place.line], *edit);
      return true;
    }
  }
  return false;
}

void remove_table_key(std::vector<std::string>& lines, std::string_view table_text, std::string_view key) {
  const Parts table = dotted_parts(table_text);
  const KeyPaths walk = key_paths(lines);
  const Place place = find_table(walk, table);
  switch (place.form) {
    case Place::Form::None: return;
    case Place::Form::Header: remove_toml_key(lines, table_text, key); return;
    case Place::Form::Dotted: {
      const Parts target = joined(table, {std::string(key)});
      const std::vector<std::size_t> group = dotted_group(walk, table, place.line);
      for (auto it = group.rbegin(); it != group.rend(); ++it) {
        if (*walk.paths[*it] == target) remove_line_with_value(lines, walk, *it);
      }
      return;
    }
    case Place::Form::Inline: {
      auto edit = open_inline(lines[place.line], walk.kinds[place.line], *walk.paths[place.line], table, false);
      if (!edit || !edit->target->erase(key)) return;
      lines[place.line] = written_inline(lines[place.line], walk.kinds[place.line], *edit);
      return;
    }
  }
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
      auto edit = open_inline(lines[place.line], walk.kinds[place.line], *walk.paths[place.line], table, false);
      if (!edit) return std::nullopt;
      auto text = edit->target->get_as<std::string>(key);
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
