#include "base/win_file_key.hpp"

#include "base/text.hpp"

namespace mireval::base::winpath {
namespace {

// Even code points upper case, the odd one after each its lower case (or the other way round
// with `odd_upper`), as Latin Extended-A pairs them.
char32_t paired_upper(char32_t c, bool odd_upper) { return ((c % 2 == 1) != odd_upper) ? c - 1 : c; }

// The upper case of `c` as the NTFS upcase table gives it, for the scripts listed in the
// header; every other character is its own.
char32_t upper(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // à-þ, not ÷
  if (c == 0xFF) return 0x178;                               // ÿ
  // Latin Extended-A, without the dotless i and the dotted capital I, which pair with nothing.
  if (c >= 0x100 && c <= 0x12F) return paired_upper(c, false);
  if (c >= 0x132 && c <= 0x137) return paired_upper(c, false);
  if (c >= 0x139 && c <= 0x148) return paired_upper(c, true);
  if (c >= 0x14A && c <= 0x177) return paired_upper(c, false);
  if (c >= 0x179 && c <= 0x17E) return paired_upper(c, true);
  // Greek: the final sigma is a sigma; the accented vowels.
  if (c == 0x3C2) return 0x3A3;
  if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) return c - 0x20;
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
  // Cyrillic.
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  // Fullwidth Latin letters.
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
  return c;
}

// The code point at `at` of valid UTF-8 text, and its length; a byte that starts no valid
// sequence stands for itself.
char32_t decode_at(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (at + length > text.size() || !is_valid_utf8(text.substr(at, length))) {
    length = 1;
    return lead;
  }
  if (length == 1) return lead;
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byte(at + i) & 0x3F);
  return c;
}

std::string upper_name(std::string_view name) {
  std::string out;
  for (std::size_t at = 0, length = 0; at < name.size(); at += length) {
    const char32_t c = decode_at(name, at, length);
    if (length == 1 && c >= 0x80) {
      out.push_back(name[at]);  // not UTF-8: kept as it is
      continue;
    }
    append_utf8(out, upper(c));
  }
  return out;
}

}  // namespace

bool has_trailing_dot_or_blank(std::string_view name) {
  if (name == "." || name == ".." || name.empty()) return false;
  return name.back() == '.' || name.back() == ' ';
}

std::string file_key(std::string_view relative) {
  std::string key;
  while (!relative.empty()) {
    const std::size_t end = relative.find_first_of("/\\");
    std::string_view name = relative.substr(0, end);
    relative = end == std::string_view::npos ? std::string_view() : relative.substr(end + 1);
    if (name != "." && name != "..") {
      while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
    }
    if (!key.empty()) key += '/';
    key += upper_name(name);
  }
  return key;
}

}  // namespace mireval::base::winpath
