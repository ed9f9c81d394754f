#include "config_files/toml_lines.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace mireval::commands {
namespace {

bool is_blank_char(char c) { return c == ' ' || c == '\t'; }

// "[name]" or "[[name]]", with nothing but blanks and a comment after it.
std::optional<TomlLine> header(std::string_view t) {
  const bool array = t.starts_with("[[");
  std::size_t i = array ? 2 : 1;
  auto names = read_dotted_key(t, i);
  if (!names) return std::nullopt;
  const std::string_view close = array ? "]]" : "]";
  if (t.substr(i, close.size()) != close) return std::nullopt;
  i += close.size();
  while (i < t.size() && is_blank_char(t[i])) ++i;
  if (i < t.size() && t[i] != '#') return std::nullopt;
  return TomlLine{array ? TomlLine::Kind::ArrayTable : TomlLine::Kind::Table, std::move(*names)};
}

// The file as one text, LF after each line, and where each line begins in it.
struct JoinedLines {
  std::string text;
  std::vector<std::size_t> starts;

  explicit JoinedLines(const std::vector<std::string>& lines) {
    starts.reserve(lines.size() + 1);
    for (const std::string& line : lines) {
      starts.push_back(text.size());
      text += line;
      text += '\n';
    }
    starts.push_back(text.size());
  }

  // The line that holds the offset.
  std::size_t line_of(std::size_t offset) const {
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
  }
};

// Where the value that ends at `end` ends for an edit on its last line: before the blanks and
// comment after it, or, when something else follows on the line, at the line's end (as the
// value it then is to the file's reader).
std::size_t end_in_line(std::string_view line, std::size_t end) {
  std::size_t i = end;
  while (i < line.size() && is_blank_char(line[i])) ++i;
  if (i < line.size() && line[i] != '#') {
    i = line.find('#', i);
    if (i == std::string_view::npos) i = line.size();
  } else {
    i = end;
  }
  while (i > 0 && i > end && is_blank_char(line[i - 1])) --i;
  return i;
}

}  // namespace

ClassifiedToml classify_toml_lines(const std::vector<std::string>& lines) {
  const JoinedLines joined(lines);
  const std::string_view text = joined.text;
  ClassifiedToml result;
  result.lines.reserve(lines.size());
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string_view line = text.substr(joined.starts[index], lines[index].size());
    const std::string_view t = base::trim(line);
    if (t.starts_with('[')) {
      result.lines.push_back(header(t).value_or(TomlLine{}));
      continue;
    }
    std::size_t i = 0;
    auto names = t.empty() || t.starts_with('#') ? std::nullopt : read_dotted_key(t, i);
    if (!names || i >= t.size() || t[i] != '=') {
      result.lines.emplace_back();
      continue;
    }
    TomlLine key_line{TomlLine::Kind::KeyValue, std::move(*names)};
    ++i;
    while (i < t.size() && is_blank_char(t[i])) ++i;
    const auto offset = static_cast<std::size_t>(t.data() - line.data());
    key_line.value_begin = offset + i;
    const ScannedValue value = scan_value(text, joined.starts[index] + key_line.value_begin);
    if (value.too_deep && !result.too_deep) {
      const std::size_t deep_line = joined.line_of(*value.unreadable);
      result.too_deep = {deep_line + 1, *value.unreadable - joined.starts[deep_line] + 1};
    }
    // A value ends inside its last line; the LF after a line belongs to none.
    const std::size_t end = std::min(value.end, joined.starts[lines.size()] - 1);
    key_line.last_line = std::max(index, joined.line_of(end));
    const std::size_t last_start = joined.starts[key_line.last_line];
    const std::size_t in_last = end >= last_start ? end - last_start : 0;
    const std::size_t from = key_line.last_line == index ? std::max(in_last, key_line.value_begin) : in_last;
    key_line.value_end = end_in_line(lines[key_line.last_line], from);
    const std::size_t last = key_line.last_line;
    result.lines.push_back(std::move(key_line));
    for (; index < last; ++index) {
      TomlLine rest;
      rest.continued = true;
      result.lines.push_back(std::move(rest));
    }
  }
  return result;
}

}  // namespace mireval::commands
