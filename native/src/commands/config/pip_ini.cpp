#include "commands/config/pip_ini.hpp"

#include <fmt/format.h>

#include <optional>

#include "base/text.hpp"
#include "config_files/text_lines.hpp"

namespace mireval::config {
namespace {

// A pip.ini section header, as pip's configuration reader sees it: "[" then the name up to
// the last "]" of the line; anything after it (a "; comment", say) is not part of the name.
std::optional<std::string_view> section_name(std::string_view trimmed) {
  const std::size_t close = trimmed.rfind(']');
  if (!trimmed.starts_with('[') || close == std::string_view::npos || close == 0) return std::nullopt;
  return trimmed.substr(1, close - 1);
}

bool is_comment(std::string_view trimmed) { return trimmed.starts_with('#') || trimmed.starts_with(';'); }

// Where the line's text begins: configparser compares these to tell a value's further lines.
std::size_t indent_of(std::string_view line) {
  const std::size_t text = line.find_first_not_of(" \t\f\v\r");
  return text == std::string_view::npos ? line.size() : text;
}

// The option that the line sets, as pip names it: configparser's name (up to the first "=" or
// ":", trimmed, in lower case), with pip's "_" read as "-" and a leading "--" dropped.
std::string option_name(std::string_view trimmed) {
  const std::size_t delimiter = trimmed.find_first_of("=:");
  if (delimiter == std::string_view::npos) return {};
  std::string name(base::trim(trimmed.substr(0, delimiter)));
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '_') c = '-';
  }
  if (name.starts_with("--")) name.erase(0, 2);
  return name;
}

}  // namespace

void set_pip_index_url(std::vector<std::string>& lines, std::string_view url) {
  const std::string line = fmt::format("index-url = {}", url);
  std::vector<std::string> out;
  out.reserve(lines.size() + 2);
  bool in_global = false;
  bool written = false;
  // The option whose value the following deeper lines carry on: its line's indent, and
  // whether it is an index-url line that has gone (so its further lines go too).
  std::optional<std::size_t> option_indent;
  bool dropping = false;
  for (std::string& current : lines) {
    const std::string_view t = base::trim(current);
    if (t.empty() || is_comment(t)) {
      out.push_back(std::move(current));
      continue;
    }
    const std::size_t indent = indent_of(current);
    if (option_indent && indent > *option_indent) {
      if (!dropping) {
        out.push_back(std::move(current));
        continue;
      }
      // Blank lines between the option and this line belong to its value too.
      while (!out.empty() && commands::is_blank(out.back())) out.pop_back();
      continue;
    }
    dropping = false;
    if (t.starts_with('[')) {
      option_indent.reset();
      if (in_global && !written) {
        out.push_back(line);
        written = true;
      }
      in_global = section_name(t) == "global";
      out.push_back(std::move(current));
      continue;
    }
    option_indent = indent;
    if (in_global && option_name(t) == "index-url") {
      if (!written) out.push_back(line);
      written = true;
      dropping = true;
      continue;
    }
    out.push_back(std::move(current));
  }
  if (!written) {
    if (!in_global) out.emplace_back("[global]");
    out.push_back(line);
  }
  lines = std::move(out);
}

}  // namespace mireval::config
