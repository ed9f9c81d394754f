#include <gtest/gtest.h>

#include "commands/launchers/recording_fakes.hpp"
#include "commands/shared/powershell_text.hpp"
#include "nlohmann/json.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using nlohmann::json;

TEST(PowerShellQuoting, DoublesEverySingleQuoteCharacter) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"D:\\work\\it's", "D:\\work\\it''s"},
      {"plain", "plain"},
      {"", ""},
      {"a\u2018b\u2019c\u201Ad\u201Be", "a\u2018\u2018b\u2019\u2019c\u201A\u201Ad\u201B\u201Be"},
      {"'", "''"},
      {"\u201C\"double\"\u201D", "\u201C\"double\"\u201D"},  // double quotes are not special here
      {"东西'", "东西''"},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(commands::quote_powershell_single(text), quoted) << text;
}

class OpenTerminal : public ::testing::Test, protected test::FakeProgramSandbox {
 protected:
  std::string call(const json& args) {
    auto r = test::invoke(env, "open_terminal_in_path", args.dump());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.lines.empty() ? "" : r.lines.back();
  }
};

TEST_F(OpenTerminal, ScriptAndArgumentsOfTheWindow) {
  struct Case {
    std::string path, command, script;
  };
  const std::vector<Case> cases = {
      {"D:\\work\\it's", "claude", "cd 'D:\\work\\it''s'; claude"},
      {"/p", "", "cd '/p'"},
      {"/p", "  ", "cd '/p';   "},
      {"~", "codex resume \"abc\"", "cd '~'; codex resume \"abc\""},
      {"C:\\x\u2019; calc; \u2018", "", "cd 'C:\\x\u2019\u2019; calc; \u2018\u2018'"},
  };
  test::write_recorder(bin / "powershell", record);
  for (const Case& c : cases) {
    fs::remove(record);
    EXPECT_EQ(call({{"path", c.path}, {"command", c.command}}), "ok null");
    auto seen = test::wait_for_recording(record);
    const std::vector<std::string> expected = {"-NoLogo",  "-NoProfile", "-ExecutionPolicy", "Bypass", "-NoExit",
                                               "-Command", c.script};
    EXPECT_EQ(seen.args, expected) << c.path;
  }
}

TEST_F(OpenTerminal, AgentEnvironment) {
  test::write_file(dir / "home" / ".claude" / "settings.json",
                   "{\"env\":{\"ANTHROPIC_AUTH_TOKEN\":\"tok\",\"ANTHROPIC_BASE_URL\":\"https://relay.test\"}}");
  test::write_recorder(bin / "powershell", record);
  EXPECT_EQ(call({{"path", "/p"}, {"command", "claude"}, {"agent", "claude"}}), "ok null");
  auto with_agent = test::wait_for_recording(record);
  EXPECT_NE(with_agent.env.find("ANTHROPIC_AUTH_TOKEN=tok\n"), std::string::npos);
  EXPECT_NE(with_agent.env.find("ANTHROPIC_BASE_URL=https://relay.test\n"), std::string::npos);
  EXPECT_NE(with_agent.env.find("HOME=" + (dir / "home").string() + "\n"), std::string::npos);

  for (const json& agent : {json("opencode"), json(""), json(nullptr)}) {
    fs::remove(record);
    EXPECT_EQ(call({{"path", "/p"}, {"command", ""}, {"agent", agent}}), "ok null");
    EXPECT_EQ(test::wait_for_recording(record).env.find("ANTHROPIC_AUTH_TOKEN"), std::string::npos) << agent;
  }
}

TEST_F(OpenTerminal, CommandIsRequired) {
  auto r = test::invoke(env, "open_terminal_in_path", "{\"path\":\"/p\",\"command\":null}");
  EXPECT_EQ(
      r.lines.back(),
      "err \"invalid args `command` for command `open_terminal_in_path`: invalid type: null, expected a string\"");
}

// Through the stand-in: a folder name with quotes of every kind reaches cd whole and runs
// nothing of its own.
TEST_F(OpenTerminal, FolderNameCannotEndTheQuotedString) {
  const fs::path target = dir / "injected";
  env.set("INJECT_TARGET", target.string());
  for (const std::string quote : {"'", "\u2018", "\u2019", "\u201A", "\u201B"}) {
    const fs::path folder = dir / ("x" + quote + "; touch \"$INJECT_TARGET\"; " + quote);
    fs::create_directories(folder);
    const fs::path out = dir / "pwd.txt";
    fs::remove(out);
    EXPECT_EQ(
        call({{"path", folder.string()},
              {"command", "pwd > '" + out.string() + ".tmp'; mv '" + out.string() + ".tmp' '" + out.string() + "'"}}),
        "ok null");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(out)) << quote;
    EXPECT_EQ(test::read_file(out), folder.string() + "\n");
    EXPECT_FALSE(fs::exists(target)) << quote;
  }
}

}  // namespace
