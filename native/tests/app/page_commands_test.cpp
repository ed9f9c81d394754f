// The page's client of the application commands (web/src/bridge/commands.ts) against the
// command table: every command it wraps must be a row, reading exactly the keys it sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/command_table.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;

std::string trimmed(std::string text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
  text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
  return text;
}

// The keys of an object literal: `{ a, b: f(x), c }` gives a, b, c. Commas inside brackets
// and parentheses belong to the values.
std::vector<std::string> literal_keys(const std::string& body) {
  std::vector<std::string> keys;
  int depth = 0;
  std::string entry;
  const auto take = [&] {
    const std::string key = trimmed(entry.substr(0, entry.find(':')));
    if (!key.empty()) keys.push_back(key);
    entry.clear();
  };
  for (const char c : body) {
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    if (c == ',' && depth == 0) {
      take();
    } else {
      entry.push_back(c);
    }
  }
  take();
  return keys;
}

// Each `invoke<...>("name", { ... })` of the file: the command's name and the keys it sends.
std::map<std::string, std::vector<std::string>> page_commands(const std::string& source) {
  std::map<std::string, std::vector<std::string>> commands;
  for (std::size_t at = source.find("invoke<"); at != std::string::npos; at = source.find("invoke<", at + 1)) {
    const std::size_t open_name = source.find("(\"", at);
    const std::size_t close_name = source.find('"', open_name + 2);
    const std::size_t open_body = source.find('{', close_name);
    if (open_name == std::string::npos || close_name == std::string::npos || open_body == std::string::npos) break;
    int depth = 0;
    std::size_t close_body = open_body;
    for (; close_body < source.size(); ++close_body) {
      if (source[close_body] == '{') ++depth;
      if (source[close_body] == '}' && --depth == 0) break;
    }
    const std::string name = source.substr(open_name + 2, close_name - open_name - 2);
    commands[name] = literal_keys(source.substr(open_body + 1, close_body - open_body - 1));
  }
  return commands;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PageCommands, EveryWrappedCommandIsARowReadingTheKeysThePageSends) {
  // The commands, and the terminal view's internal calls beside them.
  for (const auto& [name, at_least] : {std::pair{"commands.ts", 20u}, std::pair{"terminalViews.ts", 3u}}) {
    const auto file = std::filesystem::path(MIREVAL_TESTS_SOURCE_DIR) / ".." / ".." / "web" / "src" / "bridge" / name;
    const auto commands = page_commands(test::read_file(file));
    ASSERT_GE(commands.size(), at_least) << "the wrappers of " << file << " were not found";
    for (const auto& [command, keys] : commands) {
      const app::CommandRow* row = app::CommandTable::global().find(command);
      ASSERT_NE(row, nullptr) << command << " is wrapped by the page but is no command";
      EXPECT_EQ(sorted(keys), sorted(row->argument_names())) << command;
    }
  }
}

TEST(PageCommands, ARowNamesTheKeysItReadsInItsOrder) {
  EXPECT_EQ(app::CommandTable::global().find("spawn_terminal")->argument_names(),
            (std::vector<std::string>{"cwd", "command", "agent", "cols", "rows"}));
  EXPECT_TRUE(app::CommandTable::global().find("get_platform")->argument_names().empty());
  // The reader of the test itself: values holding commas and calls.
  EXPECT_EQ(page_commands(R"(x = invoke<A[]>("a_b", { p, q: orNull(q, 1), r: r ?? [1, 2] });)"),
            (std::map<std::string, std::vector<std::string>>{{"a_b", {"p", "q", "r"}}}));
}

}  // namespace
