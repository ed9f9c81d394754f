/*
 * Sets the package index address for npm, pip and uv through the harness commands, compares the
 * settings files byte for byte and asks get_current_mirrors what it reads back. The tables for the
 * three tools go through run_cases, which takes the file's place from mirror_file and gives each
 * case a new sandbox, so no case sees another's files. The other tests try the reader on files
 * written by hand, lines in a foreign encoding, the limit on backups, a write that fails for one
 * tool, and arguments that must be refused without a trace.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/config/config_sandbox.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

// A std::string rather than a literal, so that + can join it to the text of a case.
const std::string kBom = "\xEF\xBB\xBF";
constexpr const char* kUrl = "https://mirror.test/simple";

struct FileCase {
  const char* name;
  std::optional<std::string> before;  // none: no file
  // The whole file, compared exactly: line ends, blank lines and indentation count.
  std::string after;
  std::string reported;  // what get_current_mirrors answers for the tool afterwards
};

// Any name other than npm and pip gets uv's file, so a misspelt tool in a test would look there.
fs::path mirror_file(const test::ConfigSandbox& box, const std::string& tool) {
  if (tool == "npm") return box.home() / ".npmrc";
  if (tool == "pip") return box.home() / ".config" / "pip" / "pip.ini";
  return box.home() / ".config" / "uv" / "uv.toml";
}

// Checks both directions for each case: the file the writer leaves, and the address the reader
// then finds in it. The two can differ, which is why a case has its own reported value.
void run_cases(const std::string& tool, std::initializer_list<FileCase> cases) {
  for (const auto& c : cases) {
    test::ConfigSandbox box;
    const fs::path file = mirror_file(box, tool);
    if (c.before) test::write_file(file, *c.before);
    // EXPECT rather than ASSERT, so one failing case does not hide the ones after it; the case
    // name tells them apart.
    EXPECT_EQ(box.error_of("set_mirror", nlohmann::json{{"tool", tool}, {"url", kUrl}}.dump()), "") << c.name;
    EXPECT_EQ(test::read_file(file), c.after) << tool << ": " << c.name;
    // Skips the three characters of "ok " to reach the JSON.
    auto status = nlohmann::json::parse(box.call("get_current_mirrors").substr(3));
    EXPECT_EQ(status[tool], c.reported) << tool << ": " << c.name;
  }
}

// A replaced line is written anew: in "registry=a\r\nx=1\n  registry=b" both registry lines lose
// their indentation and carriage return, and the last one gains the line end it lacked. A scoped
// key is a different key, so with only "@s:registry=a" in the file the new line is added at the
// end.
TEST(Mirrors, Npm) {
  const std::string line = std::string("registry=") + kUrl;
  run_cases("npm", {
                       {"no file", std::nullopt, line + "\n", kUrl},
                       {"every registry line replaced", "registry=a\r\nx=1\n  registry=b",
                        line + "\nx=1\n" + line + "\n", kUrl},
                       {"scoped registry untouched", "@s:registry=a\n", "@s:registry=a\n" + line + "\n", kUrl},
                       // npm reads a key with blanks around its "=" like any other.
                       {"spaced line replaced", "registry = b\n\tregistry\t=c\n", line + "\n" + line + "\n", kUrl},
                       {"after a bom", kBom + "registry=a\n", kBom + line + "\n", kUrl},
                   });
}

// A missing option goes at the very end of [global], directly before the next header, so a blank
// line there ends up above it. Only [global] is written, while the reader also reports an address
// from another section: with "[Global]\nindex-url=a" first, a new [global] is added at the end,
// yet the answer is "a".
TEST(Mirrors, Pip) {
  const std::string line = std::string("index-url = ") + kUrl;
  run_cases("pip",
            {
                {"no file", std::nullopt, "[global]\n" + line + "\n", kUrl},
                {"before the next section, after its blank line", "[global]\ntimeout = 5\n\n[install]\nx = 1\n",
                 "[global]\ntimeout = 5\n\n" + line + "\n[install]\nx = 1\n", kUrl},
                {"index_url replaced, install section untouched", "[global]\nindex_url = a\n[install]\nindex-url = b\n",
                 "[global]\n" + line + "\n[install]\nindex-url = b\n", kUrl},
                {"other spellings are not [global]", "[Global]\nindex-url=a\n[ global ]\n",
                 "[Global]\nindex-url=a\n[ global ]\n[global]\n" + line + "\n", "a"},
                {"global at the end", "[global]\n", "[global]\n" + line + "\n", kUrl},
                // pip's reader takes the name up to the line's last "]": what follows is no part of it.
                {"global header with a ; comment", "[global] ; mine\ntimeout = 5\n",
                 "[global] ; mine\ntimeout = 5\n" + line + "\n", kUrl},
                {"global header with a # comment", "[global]  # mine\n[install]\n",
                 "[global]  # mine\n" + line + "\n[install]\n", kUrl},
                // pip reads option names without regard to case: a second index-url would make it refuse the file.
                {"capitals in the option's name", "[global]\nIndex-Url = a\ntimeout = 5\n",
                 "[global]\n" + line + "\ntimeout = 5\n", kUrl},
                {"capitals and an underscore", "[global]\n  INDEX_URL=a\n", "[global]\n" + line + "\n", kUrl},
                // pip reads these spellings as one option: one line is left, in the first one's place.
                {"every spelling of the option", "[global]\nindex-url = a\nIndex_URL: b\ntimeout = 5\n--index-url=c\n",
                 "[global]\n" + line + "\ntimeout = 5\n", kUrl},
                // configparser carries a value on over the lines indented deeper than its option.
                {"the old value's further lines go",
                 "[global]\nindex-url =\n    https://old\n\n\thttps://older\n\ntimeout = 5\n",
                 "[global]\n" + line + "\n\ntimeout = 5\n", kUrl},
                {"comments between them stay", "[global]\nindex_url = a\n# mine\n  b\n[install]\n",
                 "[global]\n" + line + "\n# mine\n[install]\n", kUrl},
                {"another option's further lines stay", "[global]\ntrusted-host = a\n  b\n",
                 "[global]\ntrusted-host = a\n  b\n" + line + "\n", kUrl},
            });
}

// A missing top-level key must stand before the first table header, since TOML would count it to
// that table otherwise. It goes after the last line with text: "a = 1\n\n[pip]" gets it right
// below "a = 1", and the blank line stays in front of [pip]. The key in [pip] is replaced where it
// exists but not added where it is missing, whereas the top-level one is written in both cases.
TEST(Mirrors, Uv) {
  const std::string line = std::string("index-url = \"") + kUrl + "\"";
  run_cases("uv", {
                      {"no file", std::nullopt, line + "\n", kUrl},
                      {"the top-level key replaced, its comment kept", "index-url = 'o' # mine\n[x]\n",
                       line + " # mine\n[x]\n", kUrl},
                      // uv's project commands read only the top-level key; `uv pip` reads [pip]'s first.
                      {"[pip]'s replaced too", "a = 1\n\n[pip]\n  index-url = 'o'\n",
                       "a = 1\n" + line + "\n\n[pip]\n" + line + "\n", kUrl},
                      {"[pip]'s as a dotted key", "pip.index-url = 'o'\n",
                       "pip.index-url = \"" + std::string(kUrl) + "\"\n" + line + "\n", kUrl},
                      {"another table's key is its own", "a = 1\n[x]\n  index-url = 'o'\n",
                       "a = 1\n" + line + "\n[x]\n  index-url = 'o'\n", kUrl},
                      {"a line of a string stays", "notes = \"\"\"\nindex-url = 'o'\n\"\"\"\n",
                       "notes = \"\"\"\nindex-url = 'o'\n\"\"\"\n" + line + "\n", kUrl},
                      {"missing: before the first table", "a = 1\n\n[pip]\nb = 2\n",
                       "a = 1\n" + line + "\n\n[pip]\nb = 2\n", kUrl},
                      {"missing: before an array of tables", "# c\n[[index]]\nurl = \"u\"\n[x]\n",
                       "# c\n" + line + "\n[[index]]\nurl = \"u\"\n[x]\n", kUrl},
                      {"missing: no table at all", "a = 1\n", "a = 1\n" + line + "\n", kUrl},
                      {"after a bom", kBom + "[[index]]\n", kBom + line + "\n[[index]]\n", kUrl},
                  });
}

TEST(Mirrors, ReadBackForms) {
  test::ConfigSandbox box;
  test::write_file(box.home() / ".npmrc", "registry = https://n\n");
  // A tool without a file is reported as null.
  EXPECT_EQ(box.call("get_current_mirrors"), R"(ok {"npm":"https://n","pip":null,"uv":null})");
  // An option that is there with no value is reported as "", apart from the null of a missing one.
  test::write_file(box.home() / ".npmrc", "registry=\n");
  // The address is found in [install] too, and its indentation and single quotes are dropped.
  test::write_file(box.home() / ".config" / "pip" / "pip.ini", "[install]\n  index-url='https://p'\n");
  // Blanks around the "=" and after the value, and the carriage return, are no part of the
  // address.
  test::write_file(box.home() / ".config" / "uv" / "uv.toml", "index-url\t=   \"https://u\"  \r\n");
  EXPECT_EQ(box.call("get_current_mirrors"), R"(ok {"npm":"","pip":"https://p","uv":"https://u"})");
  // The byte FF cannot occur in UTF-8, so this value has no JSON form; npm becomes null and the
  // other two are still answered.
  test::write_file(box.home() / ".npmrc", "registry=\xFF\n");
  EXPECT_EQ(box.call("get_current_mirrors"), R"(ok {"npm":null,"pip":"https://p","uv":"https://u"})");
  // pip's option names are read without regard to case; uv's TOML keys are not.
  test::write_file(box.home() / ".config" / "pip" / "pip.ini", "[global]\nIndex-URL = https://P\n");
  test::write_file(box.home() / ".config" / "uv" / "uv.toml", "Index-Url = \"https://U\"\n");
  // npm is still null because its file from the step before is unchanged. The address keeps its
  // capital P: only the option's name is matched without regard to case.
  EXPECT_EQ(box.call("get_current_mirrors"), R"(ok {"npm":null,"pip":"https://P","uv":null})");
}

// A line in another encoding (a comment written on a Chinese Windows, in GBK) is carried
// through byte for byte and hides no setting from the reader.
TEST(Mirrors, LinesThatAreNotUtf8AreKept) {
  const std::string gbk_comment = "# \xD6\xD0\xCE\xC4\xBE\xB5\xCF\xF1";  // "中文镜像" in GBK
  struct Case {
    std::string tool;
    std::string before;
    std::string after;
  };
  // The comment stands before the setting, so a reader that gave up at the first undecodable line
  // would miss the address.
  const Case cases[] = {
      {"npm", gbk_comment + "\nregistry=old\n", gbk_comment + "\nregistry=" + kUrl + "\n"},
      {"pip", "[global]\n" + gbk_comment + "\nindex-url = old\n",
       "[global]\n" + gbk_comment + "\nindex-url = " + kUrl + "\n"},
      {"uv", gbk_comment + "\nindex-url = \"old\"\n", gbk_comment + "\nindex-url = \"" + kUrl + "\"\n"},
  };
  for (const auto& c : cases) {
    test::ConfigSandbox box;
    const fs::path file = mirror_file(box, c.tool);
    test::write_file(file, c.before);
    // Read once before the change as well: that shows the reader gets past the comment in a file
    // the writer has not touched.
    auto status = nlohmann::json::parse(box.call("get_current_mirrors").substr(3));
    EXPECT_EQ(status[c.tool], "old") << c.tool;
    EXPECT_EQ(box.error_of("set_mirror", nlohmann::json{{"tool", c.tool}, {"url", kUrl}}.dump()), "") << c.tool;
    EXPECT_EQ(test::read_file(file), c.after) << c.tool;
    status = nlohmann::json::parse(box.call("get_current_mirrors").substr(3));
    EXPECT_EQ(status[c.tool], kUrl) << c.tool;
  }
}

TEST(Mirrors, AllAtOnceAndBackups) {
  test::ConfigSandbox box;
  const fs::path npmrc = box.home() / ".npmrc";
  test::write_file(npmrc, "registry=old\n");
  // Six older backups, with stamps that differ in the last digit only, so their names sort by age.
  for (int s = 1; s <= 6; ++s) test::write_file(box.home() / (".npmrc.bak.2025010509300" + std::to_string(s)), "x");
  EXPECT_EQ(box.error_of("set_all_mirrors", R"({"url":"https://all"})"), "");
  EXPECT_EQ(box.call("get_current_mirrors"), R"(ok {"npm":"https://all","pip":"https://all","uv":"https://all"})");
  const auto backups = box.names_with_prefix(box.home(), ".npmrc.bak.");
  // Six and the new one make seven; with five kept, those ending in 1 and 2 go, and the one ending
  // in 3 is now the oldest.
  ASSERT_EQ(backups.size(), 5u);  // four old ones and the new one
  EXPECT_EQ(backups.front(), ".npmrc.bak.20250105093003");
  // The new backup has the latest stamp and sorts last. It holds the file as it was before the
  // change, not the "x" of the older ones.
  EXPECT_EQ(test::read_file(box.home() / backups.back()), "registry=old\n");
  // Files that did not exist get no backup.
  EXPECT_TRUE(box.names_with_prefix(box.home() / ".config" / "pip", "pip.ini.bak.").empty());
}

TEST(Mirrors, PartialFailureNamesEveryFailedTool) {
  test::ConfigSandbox box;
  // A folder where pip.ini should be: its backup and write fail, npm and uv are still set.
  fs::create_directories(box.home() / ".config" / "pip" / "pip.ini");
  // The call as a whole is rejected although two of the three tools were set; what worked is not
  // taken back.
  const std::string error = box.error_of("set_all_mirrors", R"({"url":"https://all"})");
  EXPECT_TRUE(error.starts_with("部分配置失败: pip: ")) << error;
  // The colon belongs to the search: a failed tool is listed as its name, a colon and the reason.
  EXPECT_EQ(error.find("npm:"), std::string::npos);
  EXPECT_EQ(error.find("uv:"), std::string::npos);
  EXPECT_EQ(test::read_file(box.home() / ".npmrc"), "registry=https://all\n");
  EXPECT_EQ(test::read_file(box.home() / ".config" / "uv" / "uv.toml"), "index-url = \"https://all\"\n");
}

TEST(Mirrors, RefusalsTouchNothing) {
  struct Case {
    const char* command;
    std::string args;
    std::string error;
  };
  const std::string unsafe = "镜像地址不能包含换行、引号或反斜杠";
  const Case cases[] = {
      {"set_mirror", R"({"tool":"NPM","url":"u"})", "不支持的工具: NPM"},
      {"set_mirror", R"({"tool":" npm","url":"u"})", "不支持的工具:  npm"},
      {"set_mirror", R"({"tool":"","url":"u"})", "不支持的工具: "},
      {"set_mirror", R"({"tool":"npm","url":"https://a\nregistry=https://evil"})", unsafe},
      {"set_mirror", R"({"tool":"uv","url":"https://a\"\nx = \"1"})", unsafe},
      {"set_mirror", R"({"tool":"pip","url":"https://a\\b"})", unsafe},
      {"set_mirror", R"({"tool":"pip","url":"https://a\u0085b"})", unsafe},
      {"set_all_mirrors", R"({"url":"https://a\r"})", unsafe},
      {"set_all_mirrors", R"({"url":"\t"})", unsafe},
  };
  for (const auto& c : cases) {
    test::ConfigSandbox box;
    // An existing file makes a change visible: a write would alter this line, and a backup would
    // add a file.
    test::write_file(box.home() / ".npmrc", "registry=old\r\n");
    const auto before = box.snapshot();
    EXPECT_EQ(box.error_of(c.command, c.args), c.error) << c.args;
    // Covers the whole sandbox and the user variables, so a backup made before the refusal would
    // fail the test too.
    EXPECT_EQ(box.snapshot(), before) << c.args;
  }
}

}  // namespace
