/*
 * Checks the line-based reading and writing of configuration files and the TOML edits built on it.
 * A file is split into lines with its byte-order mark held apart, the lines become a TOML
 * document, the document is edited, and its lines are joined and written back with LF ends. The
 * helpers run that whole path through a real file, so a table row gives just the text before and
 * after. The last test covers the backup taken once per call, before the first change.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "config_files/backups.hpp"
#include "config_files/text_lines.hpp"
#include "config_files/toml_document.hpp"
#include "platform/path_text.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

// The three UTF-8 bytes of the mark, kept as a string so that a case can put it in front of its
// text.
const std::string kBom = "\xEF\xBB\xBF";

TEST(TextLines, ReadAndWriteBackByteForByte) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;  // read_lines then write_lines unchanged
  };
  // Lines come back with LF, and a last line without an end gets one. A carriage return is dropped
  // just when a line feed follows it: in "c\r" at the end of the file it belongs to the line and
  // stays. An empty file has no lines and is written back empty, not as one blank line.
  const Case cases[] = {
      {"lf", "a\nb\n", "a\nb\n"},
      {"crlf", "a\r\nb\r\n", "a\nb\n"},
      {"no final line end", "a\r\nb", "a\nb\n"},
      {"lone cr stays", "a\rb\nc\r", "a\rb\nc\r\n"},
      {"blank lines", "\n\n", "\n\n"},
      {"empty file", "", ""},
      {"bom set aside and put back first", kBom + "x = 1\r\n", kBom + "x = 1\n"},
      {"invalid utf-8 keeps its bytes", "k = \xFF\xFE\r\nok\n", "k = \xFF\xFE\nok\n"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const fs::path file = dir / "f.txt";
    test::write_file(file, c.before);
    auto text = commands::read_lines(file);
    ASSERT_TRUE(text) << c.name;
    ASSERT_TRUE(commands::write_lines(file, *text)) << c.name;
    EXPECT_EQ(test::read_file(file), c.after) << c.name;
  }
}

TEST(TextLines, MissingFileAndFolderErrors) {
  test::TempDir dir;
  // A missing file is no error: it reads as no lines and no mark, so an edit can start from
  // nothing and create the file.
  auto missing = commands::read_lines(dir / "absent");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->lines.empty());
  EXPECT_FALSE(missing->byte_order_mark);

  // The folder is created for the write.
  ASSERT_TRUE(commands::write_lines(dir / "a" / "b" / "f", commands::TextLines{false, {"x"}}));
  EXPECT_EQ(test::read_file(dir / "a" / "b" / "f"), "x\n");

  fs::create_directories(dir / "folder");
  // A path that exists but cannot be read as a file is an error, unlike a missing one.
  auto folder = commands::read_lines(dir / "folder");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "读取文件失败: Is a directory (os error 21)");

  test::write_file(dir / "blocker", "a file where a folder should be");
  auto blocked = commands::write_lines(dir / "blocker" / "f", commands::TextLines{false, {"x"}});
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("创建目录失败: ")) << blocked.error();
}

TEST(TextLines, ParseKeyValueAndLineKey) {
  struct Case {
    std::string line;
    std::optional<std::pair<std::string, std::string>> key_value;
    std::optional<std::string> key;
  };
  using KV = std::pair<std::string, std::string>;
  // The line splits at its first "=", and an empty key gives none. Quotes are trimmed from each
  // end on their own, double ones first and then single ones: "'v'" in double quotes loses both
  // pairs, while '"v"' in single quotes keeps the double pair. A trailing comment is not
  // recognised, so the quote before it stays in the value. Blanks include Unicode ones such as
  // U+3000. For "[a=b]" the key parser still answers "[a", so its callers have to sort out headers
  // themselves.
  const Case cases[] = {
      {"port = 9", KV{"port", "9"}, "port"},
      {"  port=9  ", KV{"port", "9"}, "port"},
      {"a = b = c", KV{"a", "b = c"}, "a"},
      {"port =", KV{"port", ""}, "port"},
      {"= 9", std::nullopt, std::nullopt},
      {"# port = 9", std::nullopt, std::nullopt},
      {"[a=b]", std::nullopt, "[a"},
      {"port", std::nullopt, std::nullopt},
      {"   ", std::nullopt, std::nullopt},
      {"k = \"v\"", KV{"k", "v"}, "k"},
      {"k = 'v'", KV{"k", "v"}, "k"},
      {"k = \"'v'\"", KV{"k", "v"}, "k"},
      {"k = '\"v\"'", KV{"k", "\"v\""}, "k"},
      {"k = \"v\" # c", KV{"k", "v\" # c"}, "k"},
      {"\u3000k\u3000=\u00A0v\u2003", KV{"k", "v"}, "k"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commands::parse_key_value(c.line), c.key_value) << "[" << c.line << "]";
    EXPECT_EQ(commands::parse_line_key(c.line), c.key) << "[" << c.line << "]";
  }
}

// One row for both the set and the remove test; an absent section means the root of the file.
struct TomlCase {
  const char* name;
  std::optional<std::string> before;  // none: no file
  std::optional<std::string> section;
  std::string after;
};

// The file as an edit of its lines leaves it: read, changed in memory, written back.
template <typename Edit>
std::string edited_file(const std::optional<std::string>& before, Edit edit) {
  test::TempDir dir;
  const fs::path file = dir / "sub" / "config.toml";
  if (before) test::write_file(file, *before);
  auto text = commands::read_lines(file);
  EXPECT_TRUE(text);
  edit(text->lines);
  EXPECT_TRUE(commands::write_lines(file, *text));
  return test::read_file(file);
}

// The case's table: a single name, or the root.
commands::TomlPath section_of(const TomlCase& c) {
  if (c.section) return {*c.section};
  return {};
}

// The lines as one edit of their TOML document leaves them.
template <typename Edit>
void edit_document(std::vector<std::string>& lines, Edit edit) {
  auto document = commands::TomlDocument::from_lines(lines);
  ASSERT_TRUE(document) << document.error();
  edit(*document);
  lines = document->lines();
}

// None stands both for lines that give no document and for a key without a value.
std::optional<std::string> value_of(std::vector<std::string> lines, const commands::TomlPath& table,
                                    std::string_view key) {
  auto document = commands::TomlDocument::from_lines(std::move(lines));
  if (!document) return std::nullopt;
  return document->value(table, key);
}

TEST(TomlSections, SetKeyPlacesTheLine) {
  // Each line in the section that sets the key is replaced, even a repeated one; a commented-out
  // line is not. A missing key goes after the last non-blank line when another header follows, but
  // after the trailing blank lines when the section ends the file. A section that occurs twice is
  // handled run by run: the first run gains the key and the second has its line replaced. A new
  // section is preceded by a blank line, even in a new file, whose text therefore starts with a
  // line end.
  const TomlCase cases[] = {
      {"missing key, another section after", "[server]\nhost = a\n\n[client]\nport = 1\n", "server",
       "[server]\nhost = a\nport = 9\n\n[client]\nport = 1\n"},
      {"every key line replaced, comment kept", "[server]\nport = 1\n# port = 2\nport=3\n[client]\nport = 4\n",
       "server", "[server]\nport = 9\n# port = 2\nport = 9\n[client]\nport = 4\n"},
      {"section last in the file", "[server]\nhost = a\n\n\n", "server", "[server]\nhost = a\n\n\nport = 9\n"},
      {"no such section", "level = 1\n", "server", "level = 1\n\n[server]\nport = 9\n"},
      {"root key missing", "# c\n\n[server]\nport = 2\n", std::nullopt, "# c\nport = 9\n\n[server]\nport = 2\n"},
      // An array of tables is a table of its own: it ends [server], and its keys stay its own.
      {"array of tables after the section", "[server]\n[[server.items]]\nport = 1\n", "server",
       "[server]\nport = 9\n[[server.items]]\nport = 1\n"},
      {"blank lines of spaces follow the new line as empty lines", "[server]\nhost = a\n  \n[client]\n", "server",
       "[server]\nhost = a\nport = 9\n\n[client]\n"},
      {"header with blanks inside", "[ server ]\nport = 1\n", "server", "[ server ]\nport = 9\n"},
      {"header with a comment", "[server] # main\nport = 1\n[client] # other\nport = 2\n", "server",
       "[server] # main\nport = 9\n[client] # other\nport = 2\n"},
      {"quoted key", "[server]\n\"port\" = 1\n", "server", "[server]\nport = 9\n"},
      {"lines inside a multi-line string are no headers or keys",
       "[server]\ntext = \"\"\"\n[client]\nport = 1\n\"\"\"\n", "server",
       "[server]\ntext = \"\"\"\n[client]\nport = 1\n\"\"\"\nport = 9\n"},
      {"quoted header names the same section", "[\"server\"]\nport = 1\n", "server", "[\"server\"]\nport = 9\n"},
      {"second run of the section", "[server]\nhost = a\n[client]\n[server]\nport = 1\n", "server",
       "[server]\nhost = a\nport = 9\n[client]\n[server]\nport = 9\n"},
      {"crlf file", "[server]\r\nport = 1\r\n", "server", "[server]\nport = 9\n"},
      {"first line after a bom is a header", kBom + "[server]\r\nport = 1\r\n", "server",
       kBom + "[server]\nport = 9\n"},
      {"first root key after a bom", kBom + "port = 1\n[x]\n", std::nullopt, kBom + "port = 9\n[x]\n"},
      {"missing file, root", std::nullopt, std::nullopt, "port = 9\n"},
      {"missing file, section", std::nullopt, "server", "\n[server]\nport = 9\n"},
      {"a value over several lines is replaced whole", "[server]\nport = [\n  1,\n]\nhost = a\n", "server",
       "[server]\nport = 9\nhost = a\n"},
  };
  for (const auto& c : cases) {
    const std::string after = edited_file(c.before, [&](std::vector<std::string>& lines) {
      // The value is passed as TOML text, so "9" becomes the number 9; a string would need its own
      // quotes.
      edit_document(lines,
                    [&](commands::TomlDocument& document) { EXPECT_TRUE(document.set(section_of(c), "port", "9")); });
    });
    EXPECT_EQ(after, c.after) << c.name;
  }
}

TEST(TomlSections, RemoveKeyOnlyInItsSection) {
  // Repeated lines of the key go together, and those in other tables stay. A key that is not there
  // is no error, and the file is still rewritten with LF ends. A value over several lines takes
  // its "[x]" line along, since that line is text and not a header.
  const TomlCase cases[] = {
      {"root lines only", "port = 1\nport=2\n[server]\nport = 3\n", std::nullopt, "[server]\nport = 3\n"},
      {"section lines only", "port = 1\n[server]\nport = 3\n[[server.x]]\nport = 4\n[b]\nport = 5\n", "server",
       "port = 1\n[server]\n[[server.x]]\nport = 4\n[b]\nport = 5\n"},
      {"nothing matched: rewritten with lf", "a = 1\r\nb = 2", "server", "a = 1\nb = 2\n"},
      {"bom kept at the start", kBom + "port = 1\nx = 2\n", std::nullopt, kBom + "x = 2\n"},
      {"a value over several lines goes whole", "port = \"\"\"\n[x]\n\"\"\"\nx = 2\n", std::nullopt, "x = 2\n"},
  };
  for (const auto& c : cases) {
    const std::string after = edited_file(c.before, [&](std::vector<std::string>& lines) {
      edit_document(lines, [&](commands::TomlDocument& document) {
        // Removal takes the full path with the key as its last part, whereas setting takes table
        // and key apart.
        commands::TomlPath key = section_of(c);
        key.emplace_back("port");
        EXPECT_TRUE(document.remove(key));
      });
    });
    EXPECT_EQ(after, c.after) << c.name;
  }
}

TEST(TomlSections, ReadValue) {
  test::TempDir dir;
  const fs::path file = dir / "config.toml";
  test::write_file(
      file, kBom + "model = \"m1\"\r\n[p]\nbase_url =\nbase_url = 'u'\n[[p.list]]\nname = \"n\"\n[q]\nbase_url = x\n");
  // The mark is already set aside here, so "model" is found on the first line like any other key.
  const auto lines = commands::read_lines(file)->lines;
  EXPECT_EQ(value_of(lines, {}, "model"), "m1");
  EXPECT_EQ(value_of(lines, {"p"}, "base_url"), "u");       // the empty value is skipped
  EXPECT_EQ(value_of(lines, {"p"}, "name"), std::nullopt);  // [[p.list]] ends [p]
  // The root ends at the first header, so the base_url of [p] or [q] does not answer for it.
  EXPECT_EQ(value_of(lines, {}, "base_url"), std::nullopt);
  EXPECT_EQ(value_of({}, {}, "model"), std::nullopt);

  // A line that is not UTF-8 gives no value; the next one that has one answers.
  EXPECT_EQ(value_of({"model = \"m1\xFF\""}, {}, "model"), std::nullopt);
  EXPECT_EQ(value_of({"# \xD6\xD0\xCE\xC4", "model = \"m1\xFF\"", "model = \"m2\""}, {}, "model"), "m2");
}

TEST(CallBackups, OneBackupPerCallHoldsTheFileFromBeforeTheCall) {
  test::TempDir dir;
  const fs::path file = dir / "config.toml";
  test::write_file(file, "[s]\na = 0\n");
  // One object stands for one call and carries the knowledge of what it has backed up from one
  // change to the next; a new object would start afresh.
  commands::CallBackups backups;
  ASSERT_TRUE(backups.before_change(file));
  test::write_file(file, "[s]\na = 1\n");
  // The second change falls in a later second, so a second backup would get a name of its own.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_TRUE(backups.before_change(file));
  test::write_file(file, "[s]\na = 1\nb = 2\n");
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (platform::path_text(entry.path().filename()).starts_with("config.toml.bak.")) copies.push_back(entry.path());
  }
  ASSERT_EQ(copies.size(), 1u);
  // The copy must hold a = 0: the second request neither adds a backup nor refreshes the first
  // with the half-changed file.
  EXPECT_EQ(test::read_file(copies[0]), "[s]\na = 0\n");
  EXPECT_EQ(test::read_file(file), "[s]\na = 1\nb = 2\n");
}

}  // namespace
