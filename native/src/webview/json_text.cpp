#include "webview/json_text.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "base/text.hpp"

namespace mireval::webview {
namespace {

std::string library_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// True when one of the eight bytes of `word` is a control character, '"' or '\\'. Exact for
// the word as a whole (which byte it is, is for the caller to find).
bool needs_escape(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const auto has_zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
  return (below_space | has_zero_byte(word ^ (kOnes * '"')) | has_zero_byte(word ^ (kOnes * '\\'))) != 0;
}

// A valid UTF-8 string: bytes that need no escape are copied in runs, found eight at a time.
void append_string(std::string& out, const std::string& text) {
  if (!base::is_valid_utf8(text)) {
    out += library_text(Json(text));  // the library's replacement of what is not UTF-8
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run_start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (i + sizeof(std::uint64_t) <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof word);
      if (!needs_escape(word)) {
        i += sizeof word;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(text[i++]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, run_start, i - 1 - run_start);
    run_start = i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(text, run_start, std::string::npos);
  out.push_back('"');
}

void append_value(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out.push_back(',');
        first = false;
        append_string(out, it.key());
        out.push_back(':');
        append_value(out, it.value());
      }
      out.push_back('}');
      return;
    }
    case Json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const Json& element : value) {
        if (!first) out.push_back(',');
        first = false;
        append_value(out, element);
      }
      out.push_back(']');
      return;
    }
    case Json::value_t::string: append_string(out, value.get_ref<const std::string&>()); return;
    default: out += library_text(value);  // numbers, booleans, null, binary: the library's own forms
  }
}

// The UTF-16 code unit of the escape "\uXXXX" at `at`, if there is one.
std::optional<unsigned> escaped_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  const char* digits = text.data() + at + 2;
  const auto read = std::from_chars(digits, digits + 4, unit, 16);
  if (read.ec != std::errc() || read.ptr != digits + 4) return std::nullopt;
  return unit;
}

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string json_text(const Json& value) {
  std::string out;
  append_value(out, value);
  return out;
}

std::optional<std::string> with_lone_surrogates_replaced(std::string_view text) {
  constexpr std::string_view kReplacement = "\\ufffd";  // as long as the escape it replaces
  std::optional<std::string> mended;
  // Every backslash in valid JSON starts an escape inside a string, so stepping from escape to
  // escape never mistakes an escaped backslash followed by "u" for an escape of its own.
  for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at)) {
    const auto unit = escaped_unit(text, at);
    if (!unit) {
      at += 2;
      continue;
    }
    if (is_high_surrogate(*unit)) {
      const auto next = escaped_unit(text, at + 6);
      if (next && is_low_surrogate(*next)) {
        at += 12;
        continue;
      }
    }
    if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
      if (!mended) mended.emplace(text);
      mended->replace(at, kReplacement.size(), kReplacement);
    }
    at += 6;
  }
  return mended;
}

}  // namespace mireval::webview
