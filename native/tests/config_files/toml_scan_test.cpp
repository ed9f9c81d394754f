// The one reader of TOML values: where a value ends, where it stops being TOML, and where the
// members of its inline tables stand.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config_files/toml_scan.hpp"

namespace {

using namespace mireval;

TEST(TomlScan, WhereAValueEnds) {
  struct Case {
    const char* name;
    std::string text;   // the value from its first character, with what follows it
    std::string value;  // the value's own text
  };
  const Case cases[] = {
      {"a number before a comment", "42 # c", "42"},
      {"a date and its time are one value", "1979-05-27 07:32:00Z # c", "1979-05-27 07:32:00Z"},
      {"a date alone", "1979-05-27 # c", "1979-05-27"},
      {"a basic string with an escaped quote", R"("a\"b" # "c")", R"("a\"b")"},
      {"a literal string keeps its backslash", R"('a\' x)", R"('a\')"},
      {"a multi-line string with quotes before its close", "\"\"\"a\n[x]\nb = 1\"\"\"\"\" # c",
       "\"\"\"a\n[x]\nb = 1\"\"\"\"\""},
      {"a multi-line literal string", "'''\n\"\"\"\n''' x", "'''\n\"\"\"\n'''"},
      {"an array over lines, with comments and a bracket in a string", "[\n  \"]\", # ] not yet\n  [1, 2],\n] # end",
       "[\n  \"]\", # ] not yet\n  [1, 2],\n]"},
      {"an inline table holding an array", "{ a = [1, { b = 2 }], c.d = 'x' } # c",
       "{ a = [1, { b = 2 }], c.d = 'x' }"},
      {"an empty inline table", "{} x", "{}"},
  };
  for (const Case& c : cases) {
    const commands::ScannedValue scanned = commands::scan_value(c.text, 0);
    EXPECT_FALSE(scanned.unreadable) << c.name;
    EXPECT_EQ(c.text.substr(0, scanned.end), c.value) << c.name;
  }
}

// A value that is not TOML: where reading stopped, and where the value still ends (its brackets
// and strings followed, so a line inside it is never taken for a key).
TEST(TomlScan, AValueThatIsNoTomlEndsWhereItsBracketsClose) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t unreadable;
    std::string value;
  };
  const Case cases[] = {
      {"nothing", "\nb = 1", 0, ""},
      {"a string left open", "\"abc\nb = 1", 4, "\"abc"},
      {"a multi-line string left open", "\"\"\"abc\nb = 1", 12, "\"\"\"abc\nb = 1"},
      {"a wrong bracket, the array still open", "{ a = [1 }\nb = 2 ]\nc = 3", 9, "{ a = [1 }\nb = 2 ]"},
      {"a member without its value", "{ a = }", 6, "{ a = }"},
      {"two values in an array without a comma", "[1 2]\nx = 1", 3, "[1 2]"},
  };
  for (const Case& c : cases) {
    const commands::ScannedValue scanned = commands::scan_value(c.text, 0);
    EXPECT_EQ(scanned.unreadable, c.unreadable) << c.name;
    EXPECT_FALSE(scanned.inline_table) << c.name;
    EXPECT_EQ(c.text.substr(0, scanned.end), c.value) << c.name;
  }
}

TEST(TomlScan, TheMembersOfInlineTables) {
  const std::string text = "{ a = 1, b.c = { d = \"x\" }, e = [\n  { f = 2 },\n] }";
  const commands::ScannedValue scanned = commands::scan_value(text, 0);
  ASSERT_TRUE(scanned.inline_table);
  // The outer table, the value of b.c, and the table inside e's array.
  ASSERT_EQ(scanned.tables.size(), 3u);
  const commands::InlineTable& outer = scanned.tables[0];
  EXPECT_EQ(outer.open, 0u);
  EXPECT_EQ(outer.close, text.size() - 1);
  ASSERT_EQ(outer.members.size(), 3u);
  const auto member_text = [&](const commands::InlineMember& m) { return text.substr(m.begin, m.value_end - m.begin); };
  EXPECT_EQ(member_text(outer.members[0]), "a = 1");
  EXPECT_EQ(member_text(outer.members[1]), "b.c = { d = \"x\" }");
  EXPECT_EQ(outer.members[1].key, (commands::TomlPath{"b", "c"}));
  EXPECT_EQ(outer.members[1].table, 1u);
  EXPECT_EQ(member_text(scanned.tables[1].members[0]), "d = \"x\"");
  EXPECT_EQ(outer.members[2].table, std::nullopt);  // an array, though it holds a table
  EXPECT_EQ(member_text(scanned.tables[2].members[0]), "f = 2");
}

// Nesting is followed on a stack of its own: a value nested far deeper than the limit is
// refused where it passes it, and read to its end without recursion.
TEST(TomlScan, NestingPastTheLimitIsRefusedWhereItPassesIt) {
  constexpr std::size_t kLevels = 100000;
  std::string text;
  for (std::size_t i = 0; i < kLevels; ++i) text += i % 2 ? "[" : "{ a = ";
  for (std::size_t i = kLevels; i-- > 0;) text += i % 2 ? "]" : " }";
  text += "\nnext = 1";
  const commands::ScannedValue scanned = commands::scan_value(text, 0);
  EXPECT_TRUE(scanned.too_deep);
  ASSERT_TRUE(scanned.unreadable);
  EXPECT_EQ(text.substr(0, *scanned.unreadable).find_last_not_of("{ a=["), std::string::npos);
  EXPECT_EQ(text.substr(scanned.end), "\nnext = 1");

  std::string limit;
  for (std::size_t i = 0; i < commands::kMaxTomlNesting; ++i) limit += "[";
  limit += std::string(commands::kMaxTomlNesting, ']');
  EXPECT_FALSE(commands::scan_value(limit, 0).unreadable);
  EXPECT_TRUE(commands::scan_value("[" + limit + "]", 0).too_deep);
}

TEST(TomlScan, KeysAndTheirText) {
  struct Case {
    std::string text;
    std::optional<commands::TomlPath> key;
    std::string written;  // dotted_key_text of the key
  };
  const Case cases[] = {
      {"a.b = 1", commands::TomlPath{"a", "b"}, "a.b"},
      {" \"x.y\" . 'z w' = 1", commands::TomlPath{"x.y", "z w"}, "\"x.y\".\"z w\""},
      {"\"q\\\"\\u00e9\" = 1", commands::TomlPath{"q\"\u00e9"}, "\"q\\\"\u00e9\""},
      {"= 1", std::nullopt, ""},
      {"\"open = 1", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::size_t i = 0;
    const auto key = commands::read_dotted_key(c.text, i);
    EXPECT_EQ(key, c.key) << c.text;
    if (key) {
      EXPECT_EQ(c.text[i], '=') << c.text;
      EXPECT_EQ(commands::dotted_key_text(*key), c.written) << c.text;
    }
  }
  EXPECT_EQ(commands::toml_basic_string("a\"b\\c\n\x01\t"), "\"a\\\"b\\\\c\\n\\u0001\t\"");
}

}  // namespace
