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

TEST_F(OpenTerminal, ScriptArgumentsAndFolderOfTheWindow) {
  struct Case {
    std::string path, command, script;
    fs::path cwd;
  };
  const fs::path quoted = dir / "it's";
  const fs::path bracketed = dir / "项目" / "[2024] 新建";
  const fs::path curly = dir / "x\u2019; calc; \u2018";
  for (const fs::path& folder : {quoted, bracketed, curly}) fs::create_directories(folder);
  const std::string d = dir.path().string();
  const std::vector<Case> cases = {
      {quoted.string(), "claude", "Set-Location -LiteralPath '" + d + "/it''s'; claude", quoted},
      {bracketed.string(), "", "Set-Location -LiteralPath '" + bracketed.string() + "'", bracketed},
      {bracketed.string(), "  ", "Set-Location -LiteralPath '" + bracketed.string() + "';   ", bracketed},
      {"~", "codex resume \"abc\"", "Set-Location -LiteralPath '~'; codex resume \"abc\"", dir / "home"},
      {curly.string(), "", "Set-Location -LiteralPath '" + d + "/x\u2019\u2019; calc; \u2018\u2018'", curly},
  };
  test::write_recorder(bin / "powershell", record);
  for (const Case& c : cases) {
    fs::remove(record);
    EXPECT_EQ(call({{"path", c.path}, {"command", c.command}}), "ok null");
    auto seen = test::wait_for_recording(record);
    const std::vector<std::string> expected = {"-NoLogo",  "-NoProfile", "-ExecutionPolicy", "Bypass", "-NoExit",
                                               "-Command", c.script};
    EXPECT_EQ(seen.args, expected) << c.path;
    EXPECT_EQ(seen.cwd, c.cwd.string()) << c.path;
  }
}

// A relative folder is the one below our own current folder, named so in the script too: the
// window starts in it and must not go one further down.
TEST_F(OpenTerminal, RelativeFolderIsMadeAbsolute) {
  fs::create_directories(dir / "work" / "proj");
  test::write_recorder(bin / "powershell", record);
  auto r = test::invoke_script(env, "open_terminal_in_path {\"path\":\"proj\",\"command\":\"\"}\n", dir / "work");
  ASSERT_FALSE(r.lines.empty()) << r.err;
  EXPECT_EQ(r.lines.back(), "ok null");
  auto seen = test::wait_for_recording(record);
  ASSERT_FALSE(seen.args.empty());
  EXPECT_EQ(seen.args.back(), "Set-Location -LiteralPath '" + (dir / "work" / "proj").string() + "'");
  EXPECT_EQ(seen.cwd, (dir / "work" / "proj").string());
}

TEST_F(OpenTerminal, RefusesAPathThatNamesNoFolderAndStartsNothing) {
  const fs::path file = dir / "a-file";
  test::write_file(file, "x");
  const fs::path with_break = dir / "two\nlines";
  fs::create_directories(with_break);  // even where such a folder exists
  struct Case {
    std::string path;
    std::string error;
    bool without_home = false;
  };
  const std::vector<Case> cases = {
      {(dir / "missing").string(), "打开终端失败: 目录不存在: " + (dir / "missing").string()},
      {file.string(), "打开终端失败: 不是目录: " + file.string()},
      {"", "打开终端失败: 目录不存在: "},
      {with_break.string(), "打开终端失败: 目录路径不能包含换行或空字符"},
      {dir.path().string() + "\r", "打开终端失败: 目录路径不能包含换行或空字符"},
      {dir.path().string() + std::string(1, '\0') + "/x", "打开终端失败: 目录路径不能包含换行或空字符"},
      {"~", "打开终端失败: 无法定位用户主目录", true},
  };
  const fs::path starts = dir / "starts";
  test::write_script(bin / "powershell", "printf '%s\\n' \"$PWD\" >> '" + starts.string() + "'\n");
  for (const Case& c : cases) {
    platform::Environment call_env = env;
    if (c.without_home) call_env.remove("HOME");
    auto r = test::invoke(call_env, "open_terminal_in_path", json{{"path", c.path}, {"command", "claude"}}.dump());
    ASSERT_FALSE(r.lines.empty()) << r.err;
    EXPECT_EQ(r.lines.back(), "err " + json(c.error).dump()) << c.path;
  }
  // One window that may start, so that the record of any start is in the file by then.
  test::write_recorder(bin / "powershell", record, "printf '%s\\n' \"$PWD\" >> '" + starts.string() + "'\n");
  EXPECT_EQ(call({{"path", dir.path().string()}, {"command", ""}}), "ok null");
  test::wait_for_recording(record);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(starts) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(test::read_file(starts), dir.path().string() + "\n");
}

TEST_F(OpenTerminal, AgentEnvironment) {
  test::write_file(dir / "home" / ".claude" / "settings.json",
                   "{\"env\":{\"ANTHROPIC_AUTH_TOKEN\":\"tok\",\"ANTHROPIC_BASE_URL\":\"https://relay.test\"}}");
  test::write_recorder(bin / "powershell", record);
  EXPECT_EQ(call({{"path", dir.path().string()}, {"command", "claude"}, {"agent", "claude"}}), "ok null");
  auto with_agent = test::wait_for_recording(record);
  EXPECT_NE(with_agent.env.find("ANTHROPIC_AUTH_TOKEN=tok\n"), std::string::npos);
  EXPECT_NE(with_agent.env.find("ANTHROPIC_BASE_URL=https://relay.test\n"), std::string::npos);
  EXPECT_NE(with_agent.env.find("HOME=" + (dir / "home").string() + "\n"), std::string::npos);

  for (const json& agent : {json("opencode"), json(""), json(nullptr)}) {
    fs::remove(record);
    EXPECT_EQ(call({{"path", dir.path().string()}, {"command", ""}, {"agent", agent}}), "ok null");
    EXPECT_EQ(test::wait_for_recording(record).env.find("ANTHROPIC_AUTH_TOKEN"), std::string::npos) << agent;
  }
}

// Claude Code sends ANTHROPIC_API_KEY beside the relay's token: while Claude Code points at the
// relay, no window carries the user's own key, whatever the agent.
TEST_F(OpenTerminal, TheUsersOwnAnthropicKeyStaysOutWhileTheRelayIsApplied) {
  env.set("ANTHROPIC_API_KEY", "sk-ant-own");
  test::write_recorder(bin / "powershell", record);
  for (const bool applied : {true, false}) {
    if (applied)
      test::write_file(dir / "home" / ".claude" / "settings.json", R"({"env": {"ANTHROPIC_AUTH_TOKEN": "t"}})");
    for (const json& agent : {json("claude"), json(nullptr)}) {
      fs::remove(record);
      EXPECT_EQ(call({{"path", dir.path().string()}, {"command", "claude"}, {"agent", agent}}), "ok null");
      const bool passed =
          test::wait_for_recording(record).env.find("ANTHROPIC_API_KEY=sk-ant-own\n") != std::string::npos;
      EXPECT_EQ(passed, !applied) << agent;
    }
    fs::remove(dir / "home" / ".claude" / "settings.json");
  }
}

TEST_F(OpenTerminal, CommandIsRequired) {
  auto r = test::invoke(env, "open_terminal_in_path", "{\"path\":\"/p\",\"command\":null}");
  EXPECT_EQ(
      r.lines.back(),
      "err \"invalid args `command` for command `open_terminal_in_path`: invalid type: null, expected a string\"");
}

// Through the stand-in: the window ends up in the folder whatever its name holds, and a name
// with quotes of every kind reaches Set-Location whole and runs nothing of its own.
TEST_F(OpenTerminal, ReachesTheFolderThroughTheStandIn) {
  const fs::path target = dir / "injected";
  env.set("INJECT_TARGET", target.string());
  std::vector<std::pair<std::string, fs::path>> cases = {
      {(dir / "[2024] 新建").string(), dir / "[2024] 新建"},
      {(dir / "*").string(), dir / "*"},
      {"~", dir / "home"},
  };
  for (const std::string quote : {"'", "\u2018", "\u2019", "\u201A", "\u201B"}) {
    const fs::path folder = dir / ("x" + quote + "; touch \"$INJECT_TARGET\"; " + quote);
    cases.emplace_back(folder.string(), folder);
  }
  for (const auto& [path, folder] : cases) {
    fs::create_directories(folder);
    const fs::path out = dir / "pwd.txt";
    fs::remove(out);
    EXPECT_EQ(
        call({{"path", path},
              {"command", "pwd > '" + out.string() + ".tmp'; mv '" + out.string() + ".tmp' '" + out.string() + "'"}}),
        "ok null");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(out)) << path;
    EXPECT_EQ(test::read_file(out), folder.string() + "\n");
    EXPECT_FALSE(fs::exists(target)) << path;
  }
}

}  // namespace
