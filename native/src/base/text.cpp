#include "base/text.hpp"

#include <cstdint>
#include <cstring>

namespace mireval::base {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at the start of `s` (0 when it is invalid), following the
// well-formed byte sequences table of the Unicode standard. `complete` is false when the bytes so
// far are a valid prefix that the end of `s` cut short.
std::size_t valid_sequence_length(std::string_view s, bool& complete) {
  complete = true;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) return 1;
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < need; ++i) {
    if (i >= s.size()) {
      complete = false;
      return 0;
    }
    const unsigned char c = b(i);
    const unsigned char min = i == 1 ? lo : 0x80;
    const unsigned char max = i == 1 ? hi : 0xBF;
    if (c < min || c > max) return 0;
  }
  return need;
}

// Length of the maximal subpart of an invalid sequence at the start of `s` (at least 1).
std::size_t maximal_invalid_subpart(std::string_view s) {
  std::size_t n = 1;
  for (std::size_t len = 2; len <= 4 && len <= s.size(); ++len) {
    bool complete = true;
    // A prefix that is valid so far but cut short extends the subpart.
    if (valid_sequence_length(s.substr(0, len), complete) == 0 && !complete) {
      n = len;
    } else {
      break;
    }
  }
  return n;
}

// Length of the longest prefix of `bytes` made of whole valid characters.
std::size_t valid_prefix_length(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // ASCII, most of every text, needs no sequence check: eight bytes at a time.
    if (i + sizeof(std::uint64_t) <= n) {
      std::uint64_t word;
      std::memcpy(&word, p + i, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += sizeof word;
        continue;
      }
    }
    const unsigned char lead = p[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The three-byte characters whose second byte has the plain range (E1-EC, EE, EF), the
    // CJK scripts among them: two continuation bytes.
    if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && i + 3 <= n && (p[i + 1] & 0xC0) == 0x80 &&
        (p[i + 2] & 0xC0) == 0x80) {
      i += 3;
      continue;
    }
    bool complete = true;
    const std::size_t len = valid_sequence_length(bytes.substr(i), complete);
    if (len == 0) break;
    i += len;
  }
  return i;
}

char32_t decode_at(std::string_view s, std::size_t len) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  switch (len) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

}  // namespace

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim(std::string_view text) {
  // Forward: skip leading white space characters.
  std::size_t begin = 0;
  while (begin < text.size()) {
    bool complete = true;
    const std::size_t len = valid_sequence_length(text.substr(begin), complete);
    if (len == 0 || !is_unicode_white_space(decode_at(text.substr(begin), len))) break;
    begin += len;
  }
  // Backward: find the start of the last character and test it.
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    bool complete = true;
    const std::size_t len = valid_sequence_length(text.substr(start, end - start), complete);
    if (len != end - start || !is_unicode_white_space(decode_at(text.substr(start), len))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool is_valid_utf8(std::string_view bytes) { return valid_prefix_length(bytes) == bytes.size(); }

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  for (;;) {
    // Valid stretches (ASCII above all) are copied in one piece.
    const std::size_t run = valid_prefix_length(bytes.substr(i));
    out.append(bytes.substr(i, run));
    i += run;
    if (i == bytes.size()) break;
    out.append(kReplacement);
    i += maximal_invalid_subpart(bytes.substr(i));
  }
  return out;
}

std::string Utf8StreamDecoder::feed(std::string_view bytes) {
  // Only a carried tail makes a copy of the piece necessary.
  std::string joined;
  std::string_view input = bytes;
  if (!carry_.empty()) {
    joined = std::move(carry_);
    joined.append(bytes);
    input = joined;
  }
  // Hold back a tail that is a valid but incomplete start of a character.
  std::size_t keep_from = input.size();
  for (std::size_t back = 1; back <= 3 && back <= input.size(); ++back) {
    const std::size_t pos = input.size() - back;
    const unsigned char c = static_cast<unsigned char>(input[pos]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte: keep looking for the lead
    bool complete = true;
    if (c >= 0xC0 && valid_sequence_length(input.substr(pos), complete) == 0 && !complete) {
      keep_from = pos;
    }
    break;
  }
  std::string text = decode_utf8_lossy(input.substr(0, keep_from));
  carry_.assign(input.substr(keep_from));
  return text;
}

std::string Utf8StreamDecoder::finish() {
  std::string tail = std::move(carry_);
  carry_.clear();
  return decode_utf8_lossy(tail);
}

std::size_t code_point_count(std::string_view utf8) {
  std::size_t count = 0;
  for (const char ch : utf8) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++count;
  }
  return count;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace mireval::base
