/*
 * Checks that arguments written into one Windows command line are read back unchanged. One test
 * compares the exact text, which also shows that quotes are added only where needed; the other
 * passes difficult arguments through windows_command_line and then through a splitter written
 * here, and expects the same list again.
 */
#include <gtest/gtest.h>

#include "base/win_cmdline.hpp"

namespace {

using mireval::base::windows_command_line;

// Splits a command line by the Microsoft C runtime's rules (2008 and later), the reader that
// every Windows program uses: the program name up to its closing quote, then arguments where
// 2n backslashes before a quote give n and a delimiter, 2n+1 give n and a literal quote, and
// "" inside a quoted argument gives a literal quote.
std::vector<std::string> split_like_msvcrt(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  std::string program;
  if (line[i] == '"') {
    // Backslashes have no special meaning in the program name, so the next quote ends it even
    // after a backslash.
    ++i;
    while (i < line.size() && line[i] != '"') program.push_back(line[i++]);
    ++i;
  } else {
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') program.push_back(line[i++]);
  }
  out.push_back(program);
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool in_quotes = false;
    while (i < line.size()) {
      // Backslashes are counted first, because their meaning depends on whether a quote follows.
      // Three and a quote give one backslash and a literal quote; two and a quote give one
      // backslash, and the quote opens or closes.
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < line.size() && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          arg.push_back('"');
          ++i;
          continue;
        }
        if (in_quotes && i + 1 < line.size() && line[i + 1] == '"') {
          arg.push_back('"');
          i += 2;
          continue;
        }
        // The quote itself adds nothing to the argument. That is how "" on its own becomes an
        // empty argument: it opens, closes, and `arg` is stored empty.
        in_quotes = !in_quotes;
        ++i;
        continue;
      }
      arg.append(backslashes, '\\');
      // The run of backslashes may have reached the end of the line, so this comes before the next
      // character is read.
      if (i >= line.size()) break;
      if (!in_quotes && (line[i] == ' ' || line[i] == '\t')) break;
      arg.push_back(line[i++]);
    }
    out.push_back(arg);
  }
  return out;
}

struct Case {
  std::vector<std::string> args;
  std::string expected;
};

TEST(WindowsCommandLine, QuotesAsTheCRuntimeReadsIt) {
  const Case cases[] = {
      {{}, R"("cmd")"},
      {{"/C", "npm", "--version"}, R"("cmd" /C npm --version)"},
      {{""}, R"("cmd" "")"},
      {{"a b"}, R"("cmd" "a b")"},
      {{"tab\there"}, "\"cmd\" \"tab\there\""},
      {{"say \"hi\""}, R"("cmd" "say \"hi\"")"},
      {{"no\"space"}, R"("cmd" no\"space)"},
      {{R"(C:\dir\)"}, R"("cmd" C:\dir\)"},
      {{R"(C:\my dir\)"}, R"("cmd" "C:\my dir\\")"},
      {{R"(C:\my dir\\)"}, R"("cmd" "C:\my dir\\\\")"},
      {{R"(a\\"b)"}, R"("cmd" a\\\\\"b)"},
      {{R"(\\server\share\)"}, R"("cmd" \\server\share\)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows_command_line("cmd", c.args), c.expected);
  }
}

TEST(WindowsCommandLine, EveryArgumentSurvivesTheRoundTrip) {
  const std::vector<std::string> tricky = {
      "",
      " ",
      "plain",
      "two words",
      "\"",
      "\\",
      "\\\\",
      "a\\",
      "a\\\\",
      "trailing space \\",
      "\\\"",
      "\"quoted\"",
      "mixed \\\"stuff\\\" \\",
      "C:\\Program Files\\nodejs\\",
      "%PATH%",
      "x & y | z",
      "中文 路径\\",
  };
  const auto line = windows_command_line(R"(C:\Program Files\Git\bin\git.exe)", tricky);
  const auto parsed = split_like_msvcrt(line);
  // One more than the arguments, for the program name. The loop below indexes by this count, so a
  // mismatch has to stop the test.
  ASSERT_EQ(parsed.size(), tricky.size() + 1);
  EXPECT_EQ(parsed[0], R"(C:\Program Files\Git\bin\git.exe)");
  for (std::size_t i = 0; i < tricky.size(); ++i) EXPECT_EQ(parsed[i + 1], tricky[i]) << "argument " << i;
}

}  // namespace
