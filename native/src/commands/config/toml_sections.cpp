/*
 * Changes, removes or reads one key of a TOML file by walking its lines beside the parallel list
 * from classify_toml_lines. The flag `inside` drives all three walks: it starts true when no
 * section is given and is set anew at each header. The two editors build a second list of lines,
 * keep the byte order mark, and pass both the old and new text to write_toml_lines, which does the
 * writing.
 */
#include "commands/config/toml_sections.hpp"

#include "commands/config/config_files.hpp"
#include "commands/config/text_lines.hpp"
#include "commands/config/toml_check.hpp"
#include "commands/config/toml_lines.hpp"

namespace mireval::config {

namespace fs = std::filesystem;

namespace {

// Whether the walk stands inside the wanted section after the header `header`.
bool enters(std::optional<std::string_view> section, const TomlLine& header) {
  // With no section the answer is false for every header, so the root ends at the first one and is
  // never entered again.
  return section && header.is_table(*section);
}

}  // namespace

std::expected<void, std::string> set_toml_key(CallBackups& backups, const fs::path& path,
                                              std::optional<std::string_view> section, std::string_view key,
                                              std::string_view line) {
  if (auto saved = backups.before_change(path); !saved) return saved;
  auto text = read_lines(path);
  if (!text) return std::unexpected(text.error());

  const std::vector<TomlLine> kinds = classify_toml_lines(text->lines);
  TextLines edited{text->byte_order_mark, {}};
  std::vector<std::string>& out = edited.lines;
  // At most three lines are appended: a blank one, a header and the key's line.
  out.reserve(text->lines.size() + 3);
  bool inside = !section;
  bool done = false;
  for (std::size_t i = 0; i < text->lines.size(); ++i) {
    const std::string& current = text->lines[i];
    if (kinds[i].is_header()) {
      if (inside && !done) {
        // The new line closes the run, ahead of the blank lines that separate it from this header.
        std::size_t blanks = 0;
        // For "a = 1", "", "[next]" the blank line is lifted off, the new line follows "a = 1",
        // and one empty line goes back before "[next]".
        while (!out.empty() && is_blank(out.back())) {
          out.pop_back();
          ++blanks;
        }
        out.emplace_back(line);
        out.insert(out.end(), blanks, std::string());
        done = true;
      }
      inside = enters(section, kinds[i]);
      out.push_back(current);
    } else if (inside && kinds[i].is_key(key)) {
      out.emplace_back(line);
      done = true;
    } else {
      out.push_back(current);
    }
  }
  if (!done) {
    // Here `section` has a value: for the root, `inside` starts true and the first header would
    // already have set `done`.
    if (!inside) {
      out.emplace_back();
      out.push_back("[" + std::string(*section) + "]");
    }
    out.emplace_back(line);
  }
  return write_toml_lines(path, *text, edited);
}

std::expected<void, std::string> remove_toml_key(const fs::path& path, std::optional<std::string_view> section,
                                                 std::string_view key) {
  if (!metadata_readable(path)) return {};
  auto text = read_lines(path);
  if (!text) return std::unexpected(text.error());
  const std::vector<TomlLine> kinds = classify_toml_lines(text->lines);
  TextLines kept{text->byte_order_mark, {}};
  kept.lines.reserve(text->lines.size());
  bool inside = !section;
  for (std::size_t i = 0; i < text->lines.size(); ++i) {
    if (kinds[i].is_header()) {
      inside = enters(section, kinds[i]);
    } else if (inside && kinds[i].is_key(key)) {
      continue;
    }
    // Headers land here too, so a section whose last key goes keeps its header.
    kept.lines.push_back(text->lines[i]);
  }
  return write_toml_lines(path, *text, kept);
}

std::optional<std::string> read_toml_value(const fs::path& path, std::optional<std::string_view> section,
                                           std::string_view key) {
  auto text = read_utf8_text_or_none(path);
  if (!text) return std::nullopt;
  const std::vector<std::string> lines = split_lines(*text);
  const std::vector<TomlLine> kinds = classify_toml_lines(lines);
  bool inside = !section;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (kinds[i].is_header()) {
      inside = enters(section, kinds[i]);
      continue;
    }
    if (!inside || !kinds[i].is_key(key)) continue;
    auto parsed = parse_key_value(lines[i]);
    // A line that does not parse or has an empty value does not end the search; a later line of
    // the key may still answer.
    if (parsed && !parsed->second.empty()) return parsed->second;
  }
  return std::nullopt;
}

}  // namespace mireval::config
