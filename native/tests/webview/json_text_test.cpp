#include "webview/json_text.hpp"

#include <gtest/gtest.h>

namespace {

using mireval::webview::Json;
using mireval::webview::json_text;

std::string library_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

TEST(JsonText, WritesWhatTheLibraryWrites) {
  std::string every_control;
  for (int c = 0; c < 0x20; ++c) every_control.push_back(static_cast<char>(c));
  const std::string strings[] = {
      "",
      "plain",
      every_control,
      "\"quoted\" \\ back/slash \x7F",
      "中文输出 terminal 😀 line\r\n",
      "bad \xFF byte",                           // not UTF-8: replaced as the library replaces it
      "cut \xE4\xB8",                            // a character cut short
      "\xED\xA0\x80 \xC0\xAF \xF4\x90\x80\x80",  // a surrogate, an overlong form, beyond U+10FFFF
      std::string("nul\0inside", 10),
  };
  for (const auto& text : strings) {
    EXPECT_EQ(json_text(Json(text)), library_text(Json(text))) << text;
    Json chunk;
    chunk["seq"] = 18446744073709551615u;
    chunk[text] = text;  // keys are escaped alike
    EXPECT_EQ(json_text(chunk), library_text(chunk)) << text;
  }
  const Json mixed = Json::parse(R"({"z": [1, -2, 0.1, 1e300, -0.0, true, false, null, {}, [], [[{"a": "b\n"}]]],
                                     "a": {"nested": {"deep": "中"}}, "n": 12345678901234})");
  EXPECT_EQ(json_text(mixed), library_text(mixed));
  EXPECT_EQ(json_text(Json::binary({1, 2, 3})), library_text(Json::binary({1, 2, 3})));
}

// Characters that need an escape are found wherever they fall against the eight-byte steps.
TEST(JsonText, EscapesAtEveryOffset) {
  const std::string specials[] = {"\"", "\\", "\n", std::string(1, '\0'), "\x1F", "中"};
  for (std::size_t ascii = 0; ascii <= 17; ++ascii) {
    for (const std::string& special : specials) {
      const std::string text = std::string(ascii, 'a') + special + std::string(9, 'z') + special;
      EXPECT_EQ(json_text(Json(text)), library_text(Json(text))) << ascii << " " << special;
    }
  }
}

}  // namespace
