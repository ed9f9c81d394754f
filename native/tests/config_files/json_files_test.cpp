/*
 * Checks how JSON settings files are read, queried, written and edited by path. Reading turns a
 * missing or blank file into an empty object and reports other faults with a line and column. The
 * edits work on a value in memory, so a caller reads, edits and writes in separate steps. Most
 * tests are tables of cases compared through the compact dump, which makes the expected results
 * plain strings.
 */
#include <gtest/gtest.h>

#include "config_files/json_files.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using commands::JsonValue;

// Opens and closes the given number of arrays, so nested(2) is "[[]]". Its compact dump equals its
// text, which lets one call serve as both input and expected value.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonFiles, ReadWholeFiles) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // none: no file
    std::optional<std::string> value;    // the value read, as compact JSON
    std::string error_prefix;            // when it fails
  };
  // Positions count from 1 and start after one leading byte-order mark, which is why a second mark
  // is reported at column 1. In the nesting case the 129th bracket is the first one too many,
  // hence column 129. The bracket case holds an escaped quote, so a scan that ended the string
  // there would count the next brace. The NUL cases pass their length (18 and 12 bytes), because a
  // string built from a bare literal would end at the NUL.
  const Case cases[] = {
      {"missing", std::nullopt, "{}", ""},
      {"empty", "", "{}", ""},
      {"white space only", " \r\n\t\u3000", "{}", ""},
      {"null", "null", "null", ""},
      {"array root", " [1, {\"a\": 2}] \n", "[1,{\"a\":2}]", ""},
      {"duplicate key keeps the last", "{\"a\": 1, \"a\": 2}", "{\"a\":2}", ""},
      {"128 levels", nested(128), nested(128), ""},
      {"129 levels", nested(129), std::nullopt, "解析 JSON 失败: nesting deeper than 128 levels at line 1, column 129"},
      {"brackets inside strings do not nest", "[\"" + std::string(200, '[') + "\\\"{\"]",
       "[\"" + std::string(200, '[') + "\\\"{\"]", ""},
      // Windows PowerShell 5.1 writes one; the agents read such files.
      {"byte-order mark", "\xEF\xBB\xBF{\"a\": 1}", "{\"a\":1}", ""},
      {"byte-order mark only", "\xEF\xBB\xBF", "{}", ""},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF{}", std::nullopt,
       "解析 JSON 失败: byte-order mark at line 1, column 1"},
      {"trailing text", "{} x", std::nullopt,
       "解析 JSON 失败: parse error at line 1, column 4: syntax error while parsing value"},
      // The number that stands where ":" belongs, at the end of its line.
      {"fault on a later line", "{\n  \"a\": 1,\n  \"b\" 2\n}", std::nullopt,
       "解析 JSON 失败: parse error at line 3, column 7: syntax error while parsing object separator"},
      {"cut short", "{\"a\": [1,\n\n", std::nullopt,
       "解析 JSON 失败: parse error at line 3, column 1: syntax error while parsing value - unexpected end of input"},
      {"invalid utf-8", "{\"a\": \"\xFF\"}", std::nullopt, "读取配置文件失败: "},
      // The parser would stop at the NUL and answer the value before it.
      {"NUL after the value", std::string("{\"a\": 1}\n\0{\"b\": 2}", 18), std::nullopt,
       "解析 JSON 失败: NUL byte at line 2, column 1"},
      {"NUL inside a string", std::string("{\"a\": \"x\0y\"}", 12), std::nullopt,
       "解析 JSON 失败: NUL byte at line 1, column 9"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const fs::path file = dir / "settings.json";
    // An absent content leaves the file uncreated, which differs from an empty one even though
    // both read as {}.
    if (c.content) test::write_file(file, *c.content);
    auto read = commands::read_json_file(file);
    if (c.value) {
      ASSERT_TRUE(read) << c.name << ": " << read.error();
      EXPECT_EQ(read->dump(), *c.value) << c.name;
    } else {
      ASSERT_FALSE(read) << c.name;
      // Only the start is compared, so the parser's or the system's own wording may follow it.
      EXPECT_TRUE(read.error().starts_with(c.error_prefix)) << c.name << ": " << read.error();
    }
  }
}

TEST(JsonFiles, DeepNestingIsRefusedWhereverItStarts) {
  test::TempDir dir;
  const fs::path file = dir / "settings.json";
  test::write_file(file, "{\n  \"env\": " + nested(100000) + "\n}");
  auto read = commands::read_json_file(file);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "解析 JSON 失败: nesting deeper than 128 levels at line 2, column 137");
}

TEST(JsonFiles, ReadStringAtAPath) {
  test::TempDir dir;
  const fs::path file = dir / "settings.json";
  test::write_file(file, R"({"env": {"A": "a", "N": 3, "O": {}}, "model": "m", "s": "text"})");
  EXPECT_EQ(commands::read_json_string(file, {"env", "A"}), "a");
  EXPECT_EQ(commands::read_json_string(file, {"model"}), "m");
  // A number, an object, a path leading through text and a missing key answer alike with none;
  // values are not converted to text.
  EXPECT_EQ(commands::read_json_string(file, {"env", "N"}), std::nullopt);
  EXPECT_EQ(commands::read_json_string(file, {"env", "O"}), std::nullopt);
  EXPECT_EQ(commands::read_json_string(file, {"s", "x"}), std::nullopt);
  EXPECT_EQ(commands::read_json_string(file, {"env", "missing"}), std::nullopt);
  // A file that does not parse gives none as well, so a caller cannot tell it from a missing key.
  test::write_file(file, "{oops");
  EXPECT_EQ(commands::read_json_string(file, {"model"}), std::nullopt);
}

TEST(JsonFiles, WritesSortedTwoSpaceTextWithoutFinalNewline) {
  test::TempDir dir;
  const fs::path file = dir / "new" / "settings.json";
  // 12345678901234567890 is beyond a signed 64-bit integer but fits an unsigned one, so it must
  // come back digit for digit and not as a rounded fraction. Text outside ASCII and the slash stay
  // unescaped, while control characters are escaped.
  auto value = JsonValue::parse(R"({"model": "模型", "env": {"b": 1, "a": [1.5, 12345678901234567890, -3]},)"
                                R"( "e": {}, "l": [], "t": "q\"\\\u0001\b\t\n\f\r/"})");
  // The folder "new" does not exist yet; the write creates it.
  ASSERT_TRUE(commands::write_json_pretty(file, value));
  EXPECT_EQ(test::read_file(file),
            "{\n"
            "  \"e\": {},\n"
            "  \"env\": {\n"
            "    \"a\": [\n"
            "      1.5,\n"
            "      12345678901234567890,\n"
            "      -3\n"
            "    ],\n"
            "    \"b\": 1\n"
            "  },\n"
            "  \"l\": [],\n"
            "  \"model\": \"模型\",\n"
            "  \"t\": \"q\\\"\\\\\\u0001\\b\\t\\n\\f\\r/\"\n"
            "}");
}

TEST(JsonFiles, TextsTheWriterCannotWriteAreRefusedWithItsReason) {
  test::TempDir dir;
  const fs::path file = dir / "settings.json";
  // The byte 0xFF stands at index 4, after the three letters and the blank, and can never occur in
  // UTF-8.
  const auto written = commands::write_json_pretty(file, JsonValue{{"model", "bad \xFF byte"}});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "序列化 JSON 失败: invalid UTF-8 byte at index 4: 0xFF");
  // The value is turned into text before the file is touched, so a refusal leaves no empty or
  // partial file behind.
  EXPECT_FALSE(fs::exists(file));
}

TEST(JsonFiles, SetAndRemovePaths) {
  struct Case {
    const char* name;
    std::string before;
    std::string after_set;     // after setting env.A = "v"
    std::string after_remove;  // after removing env.A from `before`
  };
  // Setting replaces whatever blocks the path, be it text at env or an array at the root, with an
  // object. Removing leaves such a value as it is and does not drop a parent that it has emptied.
  const Case cases[] = {
      {"empty object", "{}", R"({"env":{"A":"v"}})", "{}"},
      {"env is text", R"({"env":"x"})", R"({"env":{"A":"v"}})", R"({"env":"x"})"},
      {"array root", "[1]", R"({"env":{"A":"v"}})", "[1]"},
      {"other keys stay", R"({"env":{"A":"old","B":1},"k":2})", R"({"env":{"A":"v","B":1},"k":2})",
       R"({"env":{"B":1},"k":2})"},
      {"emptied env stays", R"({"env":{"A":"old"}})", R"({"env":{"A":"v"}})", R"({"env":{}})"},
  };
  for (const auto& c : cases) {
    JsonValue set = JsonValue::parse(c.before);
    commands::set_json_path(set, {"env", "A"}, "v");
    EXPECT_EQ(set.dump(), c.after_set) << c.name;
    // Removal starts again from the original text, not from the result of the set above.
    JsonValue removed = JsonValue::parse(c.before);
    commands::remove_json_path(removed, {"env", "A"});
    EXPECT_EQ(removed.dump(), c.after_remove) << c.name;
  }
}

}  // namespace
