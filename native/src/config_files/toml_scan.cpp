#include "config_files/toml_scan.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "base/text.hpp"

namespace mireval::commands {
namespace {

bool is_blank_char(char c) { return c == ' ' || c == '\t'; }

bool is_bare_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char at(std::string_view text, std::size_t i) { return i < text.size() ? text[i] : '\0'; }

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
std::optional<std::string> basic_key(std::string_view text, std::size_t& i) {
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

// A string value of any of the four kinds; `i` stands on its first quote and ends after its
// last. False when it does not close: `i` then stands at the end of its line (a one-line
// string) or of the text (a multi-line one).
bool skip_string(std::string_view text, std::size_t& i) {
  const char quote = text[i];
  const bool basic = quote == '"';
  const std::string_view triple = basic ? "\"\"\"" : "'''";
  if (text.substr(i, 3) == triple) {
    for (i += 3; i < text.size(); ++i) {
      if (basic && text[i] == '\\') {
        ++i;
      } else if (text.substr(i, 3) == triple) {
        i += 3;
        // Up to two more quotes belong to the content.
        for (int more = 0; more < 2 && at(text, i) == quote; ++more) ++i;
        return true;
      }
    }
    i = text.size();
    return false;
  }
  for (++i; i < text.size() && text[i] != '\n'; ++i) {
    if (basic && text[i] == '\\' && at(text, i + 1) != '\n') {
      ++i;
    } else if (text[i] == quote) {
      ++i;
      return true;
    }
  }
  return false;
}

// A number, boolean, date or time: up to the next blank or separator, except the blank
// between a date and its time ("1979-05-27 07:32:00"). False when nothing stands there.
bool skip_bare(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  auto ends = [](char c) { return std::string_view(" \t\r\n,]}#=[{\"'").find(c) != std::string_view::npos; };
  while (i < text.size() && !ends(text[i])) ++i;
  const std::string_view token = text.substr(start, i - start);
  const bool date = token.size() == 10 && token[4] == '-' && token[7] == '-' && is_digit(token[0]);
  if (date && at(text, i) == ' ' && is_digit(at(text, i + 1))) {
    for (++i; i < text.size() && !ends(text[i]);) ++i;
  }
  return i > start;
}

// Blanks, line ends and comments: what may stand between the elements of an array and the
// members of an inline table.
void skip_space(std::string_view text, std::size_t& i) {
  for (;;) {
    while (at(text, i) == ' ' || at(text, i) == '\t' || at(text, i) == '\r' || at(text, i) == '\n') ++i;
    if (at(text, i) != '#') return;
    while (i < text.size() && text[i] != '\n') ++i;
  }
}

// Where a value that stopped being TOML at `i`, inside `depth` open brackets, ends: where its
// brackets close, past whole strings and comments, or at the end of its line when none is open.
std::size_t end_of_unreadable(std::string_view text, std::size_t i, std::size_t depth) {
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n' && depth == 0) return i;
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '"' || c == '\'') {
      (void)skip_string(text, i);
    } else {
      if (c == '[' || c == '{') ++depth;
      if ((c == ']' || c == '}') && depth > 0) --depth;
      ++i;
    }
  }
  return text.size();
}

// The reading of one value, its open arrays and inline tables on a stack of their own.
class ValueScanner {
 public:
  explicit ValueScanner(std::string_view text) : text_(text) {}

  ScannedValue scan(std::size_t begin) {
    out_.inline_table = at(text_, begin) == '{';
    i_ = begin;
    bool want_value = true;
    for (;;) {
      if (want_value) {
        if (!value_or_open()) return failed();
        want_value = false;
        continue;
      }
      if (stack_.empty()) break;
      auto step = stack_.back().table ? in_table() : in_array();
      if (step == Step::Failed) return failed();
      want_value = step == Step::Value;
    }
    out_.end = i_;
    return std::move(out_);
  }

 private:
  struct Open {
    bool table = false;
    std::size_t index = 0;    // a table's index in out_.tables
    bool after_item = false;  // an element or member was read; a separator or the close is next
  };
  enum class Step { Value, Container, Failed };

  // A scalar value read whole, or an array or inline table opened.
  bool value_or_open() {
    const char c = at(text_, i_);
    if (c == '{' || c == '[') {
      if (stack_.size() >= kMaxTomlNesting) {
        out_.too_deep = true;
        return false;
      }
      Open open{c == '{', 0, false};
      if (open.table) {
        open.index = out_.tables.size();
        out_.tables.push_back(InlineTable{i_, 0, {}});
        if (!stack_.empty() && stack_.back().table) out_.tables[stack_.back().index].members.back().table = open.index;
      }
      stack_.push_back(open);
      ++i_;
      return true;
    }
    const bool read = c == '"' || c == '\'' ? skip_string(text_, i_) : skip_bare(text_, i_);
    if (read) value_done();
    return read;
  }

  // The value just read ends at i_: its member (if any) ends there, and its container expects a
  // separator or its close.
  void value_done() {
    if (stack_.empty()) return;
    Open& open = stack_.back();
    open.after_item = true;
    if (open.table) out_.tables[open.index].members.back().value_end = i_;
  }

  Step close() {
    if (stack_.back().table) out_.tables[stack_.back().index].close = i_;
    ++i_;
    stack_.pop_back();
    value_done();
    return Step::Container;
  }

  Step in_array() {
    skip_space(text_, i_);
    if (at(text_, i_) == ']') return close();
    if (!stack_.back().after_item) return Step::Value;
    if (at(text_, i_) != ',') return Step::Failed;
    ++i_;
    stack_.back().after_item = false;
    return Step::Container;
  }

  Step in_table() {
    skip_space(text_, i_);
    Open& open = stack_.back();
    if (open.after_item) {
      if (at(text_, i_) == '}') return close();
      if (at(text_, i_) != ',') return Step::Failed;
      ++i_;
      open.after_item = false;
      skip_space(text_, i_);
    }
    if (at(text_, i_) == '}') return close();
    InlineMember member;
    member.begin = i_;
    auto key = read_dotted_key(text_, i_);
    if (!key || at(text_, i_) != '=') return Step::Failed;
    member.key = std::move(*key);
    ++i_;
    skip_blanks(text_, i_);
    member.value_begin = i_;
    out_.tables[open.index].members.push_back(std::move(member));
    return Step::Value;
  }

  ScannedValue failed() {
    out_.unreadable = i_;
    out_.inline_table = false;
    out_.end = end_of_unreadable(text_, i_, stack_.size());
    return std::move(out_);
  }

  std::string_view text_;
  std::size_t i_ = 0;
  std::vector<Open> stack_;
  ScannedValue out_;
};

}  // namespace

std::optional<TomlPath> read_dotted_key(std::string_view text, std::size_t& i) {
  TomlPath parts;
  for (;;) {
    skip_blanks(text, i);
    if (i >= text.size()) return std::nullopt;
    if (text[i] == '"') {
      auto part = basic_key(text, i);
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

std::string dotted_key_text(const TomlPath& parts) {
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

ScannedValue scan_value(std::string_view text, std::size_t begin) { return ValueScanner(text).scan(begin); }

}  // namespace mireval::commands
