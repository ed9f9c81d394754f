#include <gtest/gtest.h>

#include "base/text.hpp"

namespace {

using namespace mireval::base;

TEST(Trim, RemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"  v20.1.0\r\n", "v20.1.0"},
      {"\t\v\f x \x0B", "x"},
      {"\u3000全角\u3000", "全角"},                          // ideographic space
      {"\u00A0nbsp\u2028", "nbsp"},                          // no-break space, line separator
      {"\u200Bzero-width\u200B", "\u200Bzero-width\u200B"},  // not White_Space
      {"\u0085next line\u0085", "next line"},
      {"   ", ""},
      {"", ""},
      {"in  side", "in  side"},
      {"\xFF \xFE", "\xFF \xFE"},  // invalid bytes are never white space
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
}

TEST(DecodeUtf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    std::string in, out;
  };
  const std::string r = "\uFFFD";
  const Case cases[] = {
      {"plain ascii", "plain ascii"},
      {"中文", "中文"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xE4\xB8", r},  // a cut-off three-byte character: one replacement
      {"\xE4\xB8x", r + "x"},
      {"\xF0\x9F\x98", r},                  // cut-off four-byte character
      {"\xC0\x80", r + r},                  // overlong: each byte invalid
      {"\xED\xA0\x80", r + r + r},          // surrogate: not a valid lead for that range
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\x80\x80", r + r},
      {"\xE4\x41\x80", r + "A" + r},  // a three-byte lead without its continuation bytes
      {"\xE4\xB8\x41", r + "A"},
      {"\xE0\x80\x80", r + r + r},  // overlong three-byte form
      {"中文 \xE4\xB8 ok 题", "中文 " + r + " ok 题"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_utf8_lossy(c.in), c.out);
}

TEST(Utf8StreamDecoder, CharacterSplitAtEveryOffsetArrivesWhole) {
  const std::string text = "输出: 中文 ok 😀 end";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    Utf8StreamDecoder decoder;
    std::string out = decoder.feed(text.substr(0, cut));
    out += decoder.feed(text.substr(cut));
    out += decoder.finish();
    EXPECT_EQ(out, text) << "cut at " << cut;
  }
}

TEST(Utf8StreamDecoder, InvalidBytesAndDanglingTailBecomeReplacements) {
  Utf8StreamDecoder decoder;
  EXPECT_EQ(decoder.feed("a\xFF"), "a\uFFFD");
  EXPECT_EQ(decoder.feed("\xE4\xB8"), "");  // held back: may complete later
  EXPECT_EQ(decoder.finish(), "\uFFFD");    // never completed
  EXPECT_EQ(decoder.feed("\xE4\xB8"
                         "x"),
            "\uFFFDx");
}

TEST(CodePoints, CountsCharactersNotBytes) {
  EXPECT_EQ(code_point_count("abc"), 3u);
  EXPECT_EQ(code_point_count("中文😀"), 3u);
}

// Invalid bytes are found wherever they fall against the eight-byte steps over ASCII.
TEST(IsValidUtf8, FindsInvalidBytesAtEveryOffset) {
  EXPECT_TRUE(is_valid_utf8(""));
  for (std::size_t ascii = 0; ascii <= 17; ++ascii) {
    const std::string lead(ascii, 'a');
    EXPECT_TRUE(is_valid_utf8(lead + "题" + lead + "\U0001F600")) << ascii;
    for (const std::string bad :
         {"\xFF", "\xE9\xA2", "\xC0\xAF", "\xED\xA0\x80", "\x80", "\xE4\x41\x80", "\xE4\xB8\x41", "\xE0\x80\x80"}) {
      EXPECT_FALSE(is_valid_utf8(lead + bad)) << ascii;
      EXPECT_FALSE(is_valid_utf8(lead + bad + std::string(9, 'z'))) << ascii;
    }
  }
}

}  // namespace
