#include "commands/config/toml_sections.hpp"

#include "commands/config/config_files.hpp"
#include "commands/config/text_lines.hpp"
#include "platform/text.hpp"

namespace mireval::config {

namespace fs = std::filesystem;

namespace {

// Whether the walk stands inside the wanted section after the header `name`.
bool enters(std::optional<std::string_view> section, std::string_view name) { return section && *section == name; }

bool is_key_line(std::string_view line, std::string_view key) {
  auto parsed = parse_key_value(line);
  return parsed && parsed->first == key;
}

}  // namespace

std::optional<std::string_view> table_header_name(std::string_view line) {
  const std::string_view t = platform::trim(line);
  if (t.size() < 2 || !t.starts_with('[') || !t.ends_with(']') || t.starts_with("[[")) return std::nullopt;
  return platform::trim(t.substr(1, t.size() - 2));
}

std::expected<void, std::string> set_toml_key(CallBackups& backups, const fs::path& path,
                                              std::optional<std::string_view> section, std::string_view key,
                                              std::string_view line) {
  if (auto saved = backups.before_change(path); !saved) return saved;
  auto text = read_lines(path);
  if (!text) return std::unexpected(text.error());

  std::vector<std::string> out;
  out.reserve(text->lines.size() + 3);
  bool inside = !section;
  bool done = false;
  for (std::string& current : text->lines) {
    if (auto name = table_header_name(current)) {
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
      inside = enters(section, *name);
      out.push_back(std::move(current));
    } else if (inside && is_key_line(current, key)) {
      out.emplace_back(line);
      done = true;
    } else {
      out.push_back(std::move(current));
    }
  }
  if (!done) {
    if (!inside) {
      out.emplace_back();
      out.push_back("[" + std::string(*section) + "]");
    }
    out.emplace_back(line);
  }
  text->lines = std::move(out);
  return write_lines(path, *text);
}

std::expected<void, std::string> remove_toml_key(const fs::path& path, std::optional<std::string_view> section,
                                                 std::string_view key) {
  if (!metadata_readable(path)) return {};
  auto text = read_lines(path);
  if (!text) return std::unexpected(text.error());
  std::vector<std::string> kept;
  kept.reserve(text->lines.size());
  bool inside = !section;
  for (std::string& current : text->lines) {
    if (auto name = table_header_name(current)) {
      inside = enters(section, *name);
    } else if (inside && is_key_line(current, key)) {
      continue;
    }
    kept.push_back(std::move(current));
  }
  text->lines = std::move(kept);
  return write_lines(path, *text);
}

std::optional<std::string> read_toml_value(const fs::path& path, std::optional<std::string_view> section,
                                           std::string_view key) {
  auto text = read_utf8_text_or_none(path);
  if (!text) return std::nullopt;
  bool inside = !section;
  for (const std::string& current : split_lines(*text)) {
    if (auto name = table_header_name(current)) {
      inside = enters(section, *name);
      continue;
    }
    if (!inside) continue;
    auto parsed = parse_key_value(current);
    if (parsed && parsed->first == key && !parsed->second.empty()) return parsed->second;
  }
  return std::nullopt;
}

}  // namespace mireval::config
