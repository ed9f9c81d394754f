#include "config_files/toml_lines.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/text.hpp"

namespace mireval::commands {
namespace {

bool is_blank_char(char c) { return c == ' ' || c == '\t'; }

bool is_bare_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

void skip_blanks(std::string_view text, std::size_t& i) {
  while (i < text.size() && is_blank_char(text[i])) ++i;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "..." key with its escapes decoded; `i` stands on the opening quote.
std::optional<std::string> basic_string(std::string_view text, std::size_t& i) {
  std::string out;
  for (++i; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      ++i;
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= text.size()) return std::nullopt;
    switch (text[i]) {
      case 'b': out += '\b'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'f': out += '\f'; break;
      case 'r': out += '\r'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'u':
      case 'U': {
        const std::size_t digits = text[i] == 'u' ? 4 : 8;
        if (i + digits >= text.size()) return std::nullopt;
        std::uint32_t code = 0;
        for (std::size_t k = 1; k <= digits; ++k) {
          const int v = hex_digit(text[i + k]);
          if (v < 0) return std::nullopt;
          code = code * 16 + static_cast<std::uint32_t>(v);
        }
        base::append_utf8(out, static_cast<char32_t>(code));
        i += digits;
        break;
      }
      default: return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> read_dotted_key(std::string_view text, std::size_t& i) {
  std::vector<std::string> parts;
  for (;;) {
    skip_blanks(text, i);
    if (i >= text.size()) return std::nullopt;
    if (text[i] == '"') {
      auto part = basic_string(text, i);
      if (!part) return std::nullopt;
      parts.push_back(std::move(*part));
    } else if (text[i] == '\'') {
      const std::size_t end = text.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      parts.emplace_back(text.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      const std::size_t start = i;
      while (i < text.size() && is_bare_key_char(text[i])) ++i;
      if (i == start) return std::nullopt;
      parts.emplace_back(text.substr(start, i - start));
    }
    skip_blanks(text, i);
    if (i >= text.size() || text[i] != '.') return parts;
    ++i;
  }
}

namespace {

// Where a value that spans lines stands at the end of a line.
struct Scan {
  enum class Open { None, Basic, Literal } open = Open::None;  // a multi-line string
  int depth = 0;                                               // unclosed "[" and "{"

  bool continues() const { return open != Open::None || depth > 0; }

  // Follows the value text from `i` to the end of the line; answers where a comment begins
  // outside every string, else npos.
  std::size_t follow(std::string_view text, std::size_t i) {
    while (i < text.size()) {
      if (open == Open::Basic) {
        bool closed = false;
        while (i < text.size() && !closed) {
          if (text[i] == '\\') {
            i += 2;
          } else if (text.substr(i, 3) == "\"\"\"") {
            i += 3;
            closed = true;
          } else {
            ++i;
          }
        }
        if (!closed) return std::string_view::npos;
        while (i < text.size() && text[i] == '"') ++i;  // up to two quotes may close the content
        open = Open::None;
        continue;
      }
      if (open == Open::Literal) {
        const std::size_t end = text.find("'''", i);
        if (end == std::string_view::npos) return std::string_view::npos;
        i = end + 3;
        while (i < text.size() && text[i] == '\'') ++i;
        open = Open::None;
        continue;
      }
      const char c = text[i];
      if (c == '#') return i;
      if (c == '"' || c == '\'') {
        if (text.substr(i, 3) == std::string(3, c)) {
          open = c == '"' ? Open::Basic : Open::Literal;
          i += 3;
          continue;
        }
        for (++i; i < text.size() && text[i] != c; ++i) {
          if (c == '"' && text[i] == '\\') ++i;
        }
        ++i;
        continue;
      }
      if (c == '[' || c == '{') ++depth;
      if ((c == ']' || c == '}') && depth > 0) --depth;
      ++i;
    }
    return std::string_view::npos;
  }
};

// "[name]" or "[[name]]", with nothing but blanks and a comment after it.
std::optional<TomlLine> header(std::string_view t) {
  const bool array = t.starts_with("[[");
  std::size_t i = array ? 2 : 1;
  auto names = read_dotted_key(t, i);
  if (!names) return std::nullopt;
  const std::string_view close = array ? "]]" : "]";
  if (t.substr(i, close.size()) != close) return std::nullopt;
  i += close.size();
  skip_blanks(t, i);
  if (i < t.size() && t[i] != '#') return std::nullopt;
  return TomlLine{array ? TomlLine::Kind::ArrayTable : TomlLine::Kind::Table, std::move(*names)};
}

}  // namespace

std::size_t last_line_of_value(const std::vector<TomlLine>& kinds, std::size_t i) {
  while (i + 1 < kinds.size() && kinds[i + 1].continued) ++i;
  return i;
}

std::vector<std::string> dotted_parts(std::string_view dotted) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = dotted.find('.', start);
    parts.emplace_back(base::trim(dotted.substr(start, dot - start)));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

std::string dotted_key_text(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += '.';
    const bool bare = !part.empty() && std::all_of(part.begin(), part.end(), is_bare_key_char);
    if (bare) {
      text += part;
      continue;
    }
    text += '"';
    for (char c : part) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text;
}

bool TomlLine::is_table(std::string_view dotted) const { return kind == Kind::Table && names == dotted_parts(dotted); }

bool TomlLine::is_key(std::string_view key) const {
  return kind == Kind::KeyValue && names.size() == 1 && names[0] == key;
}

std::vector<TomlLine> classify_toml_lines(const std::vector<std::string>& lines) {
  std::vector<TomlLine> classified;
  classified.reserve(lines.size());
  Scan scan;
  for (const std::string& line : lines) {
    if (scan.continues()) {
      scan.follow(line, 0);
      TomlLine rest;
      rest.continued = true;
      classified.push_back(std::move(rest));
      continue;
    }
    const std::string_view t = base::trim(line);
    if (t.starts_with('[')) {
      classified.push_back(header(t).value_or(TomlLine{}));
      continue;
    }
    std::size_t i = 0;
    auto names = t.empty() || t.starts_with('#') ? std::nullopt : read_dotted_key(t, i);
    if (!names || i >= t.size() || t[i] != '=') {
      classified.emplace_back();
      continue;
    }
    TomlLine key_line{TomlLine::Kind::KeyValue, std::move(*names)};
    std::size_t begin = i + 1;
    skip_blanks(t, begin);
    std::size_t end = std::min(scan.follow(t, i + 1), t.size());
    while (end > begin && is_blank_char(t[end - 1])) --end;
    const auto offset = static_cast<std::size_t>(t.data() - line.data());
    key_line.value_begin = offset + begin;
    key_line.value_end = offset + end;
    key_line.value_spans_lines = scan.continues();
    classified.push_back(std::move(key_line));
  }
  return classified;
}

}  // namespace mireval::commands
