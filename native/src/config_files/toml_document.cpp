#include "config_files/toml_document.hpp"

#include <fmt/format.h>

#include <algorithm>

#include <toml++/toml.h>

#include "base/text.hpp"
#include "config_files/text_lines.hpp"
#include "config_files/toml_inline.hpp"

namespace mireval::commands {
namespace {

bool begins_with(const TomlPath& whole, const TomlPath& prefix) {
  return whole.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), whole.begin());
}

TomlPath joined(const TomlPath& a, const TomlPath& b) {
  TomlPath all = a;
  all.insert(all.end(), b.begin(), b.end());
  return all;
}

// The line of the single (undotted) key `key`.
bool is_key(const TomlLine& line, std::string_view key) {
  return line.kind == TomlLine::Kind::KeyValue && line.names.size() == 1 && line.names[0] == key;
}

bool is_table_header(const TomlLine& line, const TomlPath& table) {
  return line.kind == TomlLine::Kind::Table && line.names == table;
}

std::string key_line(std::string_view key, std::string_view value) {
  return fmt::format("{} = {}", dotted_key_text({std::string(key)}), value);
}

using LineIt = std::vector<std::string>::iterator;

LineIt line_at(std::vector<std::string>& lines, std::size_t index) {
  return lines.begin() + static_cast<std::ptrdiff_t>(index);
}

}  // namespace

std::expected<TomlDocument, std::string> TomlDocument::from_lines(std::vector<std::string> lines) {
  TomlDocument document(std::move(lines));
  if (auto deep = document.too_deep_) {
    return std::unexpected(
        fmt::format("修改后的 TOML 无法解析，文件未改动: values nested deeper than {} levels "
                    "(line {}, column {})",
                    kMaxTomlNesting, deep->first, deep->second));
  }
  return document;
}

TomlDocument::TomlDocument(std::vector<std::string> lines) : lines_(std::move(lines)) { reindex(); }

// Key lines of an array of tables get no path: no table named here lies inside one.
void TomlDocument::reindex() {
  ClassifiedToml classified = classify_toml_lines(lines_);
  kinds_ = std::move(classified.lines);
  too_deep_ = classified.too_deep;
  tables_.clear();
  paths_.clear();
  tables_.reserve(kinds_.size());
  paths_.reserve(kinds_.size());
  TomlPath table;
  bool in_array = false;
  for (const TomlLine& kind : kinds_) {
    if (kind.is_header()) {
      table = kind.names;
      in_array = kind.kind == TomlLine::Kind::ArrayTable;
    }
    tables_.push_back(table);
    paths_.push_back(kind.kind == TomlLine::Kind::KeyValue && !in_array ? std::optional(joined(table, kind.names))
                                                                        : std::nullopt);
  }
}

TomlDocument::Place TomlDocument::find_table(const TomlPath& table) const {
  for (std::size_t i = 0; i < kinds_.size(); ++i) {
    if (is_table_header(kinds_[i], table)) return {Place::Form::Header, i};
    if (!paths_[i]) continue;
    const TomlPath& path = *paths_[i];
    if (path.size() > table.size() && begins_with(path, table) && tables_[i].size() < table.size()) {
      return {Place::Form::Dotted, i};
    }
    if (begins_with(table, path)) return {Place::Form::Inline, i};
  }
  return {};
}

// --- Setting

std::expected<void, std::string> TomlDocument::set(const TomlPath& table, std::string_view key,
                                                   std::string_view value) {
  if (table.empty()) {
    set_under_header(table, key, value);
    return {};
  }
  const Place place = find_table(table);
  switch (place.form) {
    case Place::Form::Header:
      set_under_header(table, key, value);
      last_header_table_ = table;
      return {};
    case Place::Form::Dotted: set_dotted(table, place.line, key, value); return {};
    case Place::Form::Inline: {
      auto done = set_inline(table, place.line, key, value);
      if (!done) return std::unexpected(done.error());
      if (*done) return {};
      break;
    }
    case Place::Form::None: break;
  }
  // A new table; where its name is already a value's, the check before writing refuses it.
  add_table(table, key, value);
  return {};
}

// Under the header (or in the root): every run of the table. The line of a missing key closes
// the first run, ahead of the blank lines that part it from the next header.
void TomlDocument::set_under_header(const TomlPath& table, std::string_view key, std::string_view value) {
  const std::string line = key_line(key, value);
  std::vector<std::string> out;
  out.reserve(lines_.size() + 1);
  bool inside = table.empty();
  bool done = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (kinds_[i].is_header()) {
      if (inside && !done) {
        std::size_t blanks = 0;
        while (!out.empty() && is_blank(out.back())) {
          out.pop_back();
          ++blanks;
        }
        out.push_back(line);
        out.insert(out.end(), blanks, std::string());
        done = true;
      }
      inside = !table.empty() && is_table_header(kinds_[i], table);
      out.push_back(std::move(lines_[i]));
    } else if (inside && is_key(kinds_[i], key)) {
      out.push_back(line + tail_of_value(i));
      done = true;
      i = kinds_[i].last_line;
    } else {
      out.push_back(std::move(lines_[i]));
    }
  }
  if (!done) out.push_back(line);
  lines_ = std::move(out);
  reindex();
}

// The dotted key lines that define the table as the one at `first` does: in the same enclosing
// table, their paths going through it.
std::vector<std::size_t> TomlDocument::dotted_group(const TomlPath& table, std::size_t first) const {
  std::vector<std::size_t> group;
  for (std::size_t i = first; i < kinds_.size(); ++i) {
    if (paths_[i] && tables_[i] == tables_[first] && begins_with(*paths_[i], table)) group.push_back(i);
  }
  return group;
}

void TomlDocument::set_dotted(const TomlPath& table, std::size_t first, std::string_view key, std::string_view value) {
  const TomlPath target = joined(table, {std::string(key)});
  const std::vector<std::size_t> group = dotted_group(table, first);
  bool replaced = false;
  // From the last, so that removing a value's further lines moves no line still to come. The key
  // stays as written, and so does the comment after the value.
  for (auto it = group.rbegin(); it != group.rend(); ++it) {
    if (*paths_[*it] != target) continue;
    const TomlLine& kind = kinds_[*it];
    std::string line = lines_[*it].substr(0, kind.value_begin) + std::string(value) + tail_of_value(*it);
    lines_.erase(line_at(lines_, *it + 1), line_at(lines_, kind.last_line + 1));
    lines_[*it] = std::move(line);
    replaced = true;
  }
  if (!replaced) {
    const std::string& last = lines_[group.back()];
    const std::string indent = last.substr(0, last.find_first_not_of(" \t"));
    const TomlPath own(target.begin() + static_cast<std::ptrdiff_t>(tables_[first].size()), target.end());
    lines_.insert(line_at(lines_, kinds_[group.back()].last_line + 1),
                  fmt::format("{}{} = {}", indent, dotted_key_text(own), value));
  }
  reindex();
}

// The key line at `line` with the lines that carry its value on, as one text (LF between),
// from the value's first character on.
std::string TomlDocument::value_text(std::size_t line) const {
  std::string text = lines_[line].substr(kinds_[line].value_begin);
  for (std::size_t j = line + 1; j <= kinds_[line].last_line; ++j) text += '\n' + lines_[j];
  return text;
}

// The edited value text back in the place of the key line's value and its further lines.
void TomlDocument::put_value_text(std::size_t line, std::string_view text) {
  std::vector<std::string> edited = split_lines(lines_[line].substr(0, kinds_[line].value_begin) + std::string(text));
  if (edited.empty()) edited.emplace_back();
  lines_.erase(line_at(lines_, line), line_at(lines_, kinds_[line].last_line + 1));
  lines_.insert(line_at(lines_, line), edited.begin(), edited.end());
}

// Why the inline table at the key line cannot be edited: where its value could not be read, as
// a line and column of the file.
std::string TomlDocument::unreadable_inline(std::size_t line, std::size_t offset) const {
  const std::string text = value_text(line);
  const std::string_view before = std::string_view(text).substr(0, std::min(offset, text.size()));
  const auto line_ends = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t column =
      line_ends == 0 ? kinds_[line].value_begin + before.size() : before.size() - before.rfind('\n') - 1;
  return fmt::format("无法在原处修改内联表 {}，文件未改动: unreadable value at line {}, column {}",
                     dotted_key_text(*paths_[line]), line + line_ends + 1, column + 1);
}

std::expected<bool, std::string> TomlDocument::set_inline(const TomlPath& table, std::size_t line, std::string_view key,
                                                          std::string_view value) {
  std::string text = value_text(line);
  const TomlPath below(table.begin() + static_cast<std::ptrdiff_t>(paths_[line]->size()), table.end());
  auto edited = set_inline_key(text, below, key, value);
  if (!edited) return std::unexpected(unreadable_inline(line, edited.error()));
  if (*edited == InlineEdit::NotATable) return false;
  put_value_text(line, text);
  reindex();
  return true;
}

void TomlDocument::add_table(const TomlPath& table, std::string_view key, std::string_view value) {
  std::size_t at = lines_.size();
  if (last_header_table_) {
    std::size_t i = 0;
    while (i < kinds_.size() && !is_table_header(kinds_[i], *last_header_table_)) ++i;
    for (++i; i < kinds_.size(); ++i) {
      if (kinds_[i].is_header()) {
        at = i;
        break;
      }
    }
  }
  const bool followed = at < lines_.size();
  lines_.insert(line_at(lines_, at),
                {std::string(), fmt::format("[{}]", dotted_key_text(table)), key_line(key, value)});
  if (followed) lines_.insert(line_at(lines_, at + 3), std::string());
  last_header_table_ = table;
  reindex();
}

void TomlDocument::set_leading_root_keys(std::span<const Entry> entries) {
  std::vector<std::string> tails(entries.size());
  std::vector<bool> seen(entries.size(), false);
  std::vector<std::string> kept;
  kept.reserve(lines_.size() + entries.size() + 1);
  bool in_root = true;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (kinds_[i].is_header()) in_root = false;
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const Entry& e) { return in_root && is_key(kinds_[i], e.key); });
    if (entry == entries.end()) {
      kept.push_back(std::move(lines_[i]));
      continue;
    }
    const auto k = static_cast<std::size_t>(entry - entries.begin());
    if (!seen[k]) tails[k] = tail_of_value(i);
    seen[k] = true;
    i = kinds_[i].last_line;
  }

  // The first line that is neither blank nor a comment, pulled back over the blank lines above it.
  std::size_t at = 0;
  while (at < kept.size() && (is_blank(kept[at]) || base::trim(kept[at]).starts_with('#'))) ++at;
  while (at > 0 && is_blank(kept[at - 1])) {
    kept.erase(line_at(kept, at - 1));
    --at;
  }
  const bool followed = at < kept.size();
  std::vector<std::string> leading;
  for (std::size_t k = 0; k < entries.size(); ++k)
    leading.push_back(key_line(entries[k].key, entries[k].value) + tails[k]);
  if (followed) leading.emplace_back();
  kept.insert(line_at(kept, at), leading.begin(), leading.end());
  lines_ = std::move(kept);
  reindex();
}

// What follows the value on its last line: blanks and a comment, or nothing.
std::string TomlDocument::tail_of_value(std::size_t line) const {
  const TomlLine& kind = kinds_[line];
  return lines_[kind.last_line].substr(std::min(kind.value_end, lines_[kind.last_line].size()));
}

// --- Removing

// The lines a header's table is made of: the header, and the lines of its run up to the last
// that holds any of its keys or values; blank and comment lines after that belong to what
// follows.
std::size_t TomlDocument::last_line_of_table(std::size_t header) const {
  std::size_t last = header;
  for (std::size_t j = header + 1; j < kinds_.size() && !kinds_[j].is_header(); ++j) {
    if (kinds_[j].kind != TomlLine::Kind::Other || kinds_[j].continued) last = j;
  }
  return last;
}

std::expected<void, std::string> TomlDocument::remove(const TomlPath& table) {
  // Each line either goes, is kept, or (the key line of an inline table that holds the table)
  // is edited with its further lines.
  std::vector<bool> goes(lines_.size(), false);
  std::vector<std::optional<std::string>> edited(lines_.size());
  const auto mark = [&](std::size_t from, std::size_t to) {
    std::fill(goes.begin() + static_cast<std::ptrdiff_t>(from), goes.begin() + static_cast<std::ptrdiff_t>(to) + 1,
              true);
  };
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (kinds_[i].is_header() && begins_with(kinds_[i].names, table)) {
      mark(i, last_line_of_table(i));
      continue;
    }
    if (!paths_[i] || goes[i]) continue;
    const TomlPath& path = *paths_[i];
    if (begins_with(path, table)) {
      mark(i, kinds_[i].last_line);
    } else if (begins_with(table, path)) {
      std::string text = value_text(i);
      const TomlPath below(table.begin() + static_cast<std::ptrdiff_t>(path.size()), table.end());
      auto removed = remove_inline_table(text, below);
      if (!removed) return std::unexpected(unreadable_inline(i, removed.error()));
      if (*removed == InlineEdit::Done) edited[i] = lines_[i].substr(0, kinds_[i].value_begin) + text;
    }
  }

  std::vector<std::string> kept;
  kept.reserve(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (goes[i]) {
      // A table that goes from between blank lines leaves one of them; from the start or the
      // end of the file, none.
      if (kinds_[i].is_header()) {
        std::size_t next = i;
        while (next < lines_.size() && goes[next]) ++next;
        const bool only_blanks_before =
            std::all_of(kept.begin(), kept.end(), [](const auto& l) { return is_blank(l); });
        if (only_blanks_before || next == lines_.size() || is_blank(lines_[next])) {
          while (!kept.empty() && is_blank(kept.back())) kept.pop_back();
        }
      }
      continue;
    }
    if (edited[i]) {
      for (std::string& line : split_lines(*edited[i])) kept.push_back(std::move(line));
      i = kinds_[i].last_line;
      continue;
    }
    kept.push_back(std::move(lines_[i]));
  }
  lines_ = std::move(kept);
  reindex();
  return {};
}

// --- Reading

std::optional<std::string> TomlDocument::value(const TomlPath& table, std::string_view key) const {
  // A key line's value, unquoted as unquote_value does; a value on one line without the comment
  // after it. None when it is empty.
  const auto line_value = [&](std::size_t i) -> std::optional<std::string> {
    if (!base::is_valid_utf8(lines_[i])) return std::nullopt;
    const TomlLine& kind = kinds_[i];
    std::string found;
    if (kind.last_line == i) {
      found = unquote_value(std::string_view(lines_[i]).substr(kind.value_begin, kind.value_end - kind.value_begin));
    } else if (auto parsed = parse_key_value(lines_[i])) {
      found = parsed->second;
    }
    if (found.empty()) return std::nullopt;
    return found;
  };
  const Place place = table.empty() ? Place{Place::Form::Header, 0} : find_table(table);
  switch (place.form) {
    case Place::Form::None: return std::nullopt;
    case Place::Form::Header: {
      bool inside = table.empty();
      for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (kinds_[i].is_header()) {
          inside = !table.empty() && is_table_header(kinds_[i], table);
        } else if (inside && is_key(kinds_[i], key)) {
          if (auto found = line_value(i)) return found;
        }
      }
      return std::nullopt;
    }
    case Place::Form::Dotted: {
      const TomlPath target = joined(table, {std::string(key)});
      for (std::size_t i : dotted_group(table, place.line)) {
        if (*paths_[i] != target) continue;
        if (auto found = line_value(i)) return found;
      }
      return std::nullopt;
    }
    case Place::Form::Inline: {
      // The value read by the TOML reader: its document holds the line's own key, and the table
      // lies at or below its value.
      std::string text = lines_[place.line];
      for (std::size_t j = place.line + 1; j <= kinds_[place.line].last_line; ++j) text += '\n' + lines_[j];
      if (!base::is_valid_utf8(text)) return std::nullopt;
      toml::table document;
      try {
        document = toml::parse(text);
      } catch (const toml::parse_error&) {
        return std::nullopt;
      }
      const toml::table* current = &document;
      for (std::size_t depth = paths_[place.line]->size() - kinds_[place.line].names.size(); depth < table.size();
           ++depth) {
        const toml::node* next = current->get(table[depth]);
        current = next ? next->as_table() : nullptr;
        if (!current) return std::nullopt;
      }
      auto found = current->get_as<std::string>(key);
      if (!found || found->get().empty()) return std::nullopt;
      return found->get();
    }
  }
  return std::nullopt;
}

}  // namespace mireval::commands
