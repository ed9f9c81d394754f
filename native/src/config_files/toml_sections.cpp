/*
 * Walks the lines beside their classification, index by index, to change or read one key. A flag,
 * true from the start when no section is given, is set again at each header and decides whether a
 * key line counts. Both editors move the lines into a new vector and assign it back at the end.
 */
#include "config_files/toml_sections.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "config_files/text_lines.hpp"
#include "config_files/toml_lines.hpp"

namespace mireval::commands {

namespace {

// Whether the walk stands inside the wanted section after the header `header`.
bool enters(std::optional<std::string_view> section, const TomlLine& header) {
  // With no section this is false for every header, so the root run ends at the first one.
  return section && header.is_table(*section);
}

}  // namespace

void set_toml_key(std::vector<std::string>& lines, std::optional<std::string_view> section, std::string_view key,
                  std::string_view line) {
  const std::vector<TomlLine> kinds = classify_toml_lines(lines);
  std::vector<std::string> out;
  // At most three lines are added: a blank, a header and the key line.
  out.reserve(lines.size() + 3);
  bool inside = !section;
  bool done = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& current = lines[i];
    if (kinds[i].is_header()) {
      if (inside && !done) {
        // The new line closes the run, ahead of the blank lines that separate it from this header.
        std::size_t blanks = 0;
        while (!out.empty() && is_blank(out.back())) {
          out.pop_back();
          ++blanks;
        }
        out.emplace_back(line);
        out.insert(out.end(), blanks, std::string());
        done = true;
      }
      inside = enters(section, kinds[i]);
      out.push_back(std::move(current));
    } else if (inside && kinds[i].is_key(key)) {
      out.emplace_back(line);
      done = true;
      i = last_line_of_value(kinds, i);
    } else {
      out.push_back(std::move(current));
    }
  }
  if (!done) {
    // `section` has a value here, since a root key is placed at the first header at the latest.
    if (!inside) {
      out.emplace_back();
      out.push_back(fmt::format("[{}]", *section));
    }
    out.emplace_back(line);
  }
  lines = std::move(out);
}

void remove_toml_key(std::vector<std::string>& lines, std::optional<std::string_view> section, std::string_view key) {
  const std::vector<TomlLine> kinds = classify_toml_lines(lines);
  std::vector<std::string> kept;
  kept.reserve(lines.size());
  bool inside = !section;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (kinds[i].is_header()) {
      inside = enters(section, kinds[i]);
    } else if (inside && kinds[i].is_key(key)) {
      i = last_line_of_value(kinds, i);
      continue;
    }
    kept.push_back(std::move(lines[i]));
  }
  lines = std::move(kept);
}

std::optional<std::string> read_toml_value(const std::vector<std::string>& lines,
                                           std::optional<std::string_view> section, std::string_view key) {
  const std::vector<TomlLine> kinds = classify_toml_lines(lines);
  bool inside = !section;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (kinds[i].is_header()) {
      inside = enters(section, kinds[i]);
      continue;
    }
    if (!inside || !kinds[i].is_key(key) || !base::is_valid_utf8(lines[i])) continue;
    auto parsed = parse_key_value(lines[i]);
    // An empty or unparsable value does not end the search; a later line of the key may still
    // answer.
    if (parsed && !parsed->second.empty()) return parsed->second;
  }
  return std::nullopt;
}

}  // namespace mireval::commands
