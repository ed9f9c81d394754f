// Text helpers shared by every layer: Unicode trimming and lossy UTF-8 decoding.
#pragma once

#include <string>
#include <string_view>

namespace mireval::base {

// True for the characters with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// Removes leading and trailing White_Space characters. The input must be UTF-8; bytes that are
// not valid UTF-8 are never white space.
std::string_view trim(std::string_view text);

bool is_valid_utf8(std::string_view bytes);

// Decodes bytes as UTF-8, replacing each maximal invalid subsequence with U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// Lossy UTF-8 decoding of a byte stream that arrives in pieces: a character split between two
// pieces is carried over (at most 3 bytes) instead of being replaced.
class Utf8StreamDecoder {
 public:
  // Decodes every complete character of carry + bytes; keeps an incomplete tail for later.
  std::string feed(std::string_view bytes);
  // Ends the stream: a tail still held becomes U+FFFD.
  std::string finish();

 private:
  std::string carry_;
};

// Number of Unicode code points in valid UTF-8 text.
std::size_t code_point_count(std::string_view utf8);

// Appends the UTF-8 encoding of a code point.
void append_utf8(std::string& out, char32_t c);

}  // namespace mireval::base
