// Real sessions through the harness, with a fake powershell first on PATH where a test needs a
// fixed program.
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/terminal/session_checks.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
using Json = nlohmann::json;

class TerminalSession : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::filesystem::path fakes = dir / "fakes";
  platform::Environment env = test::sandbox_env(dir.path(), fakes.string() + ":/usr/local/bin:/usr/bin:/bin");
  std::string home = env.get("HOME").value();

  void fake_powershell(const std::string& body) { test::write_script(fakes / "powershell", body); }

  // The answers ("ok ..." / "err ...") of a script run, in order.
  static std::vector<std::string> answers(const test::Run& run) {
    std::vector<std::string> out;
    for (const auto& line : run.lines) {
      if (line.rfind("ok ", 0) == 0 || line.rfind("err ", 0) == 0) out.push_back(line);
    }
    return out;
  }
  static Json snapshot(const std::string& answer) { return Json::parse(answer.substr(3)); }

  // A script that starts session 1, waits for its first output (the program's sign that its
  // console is in raw mode: what it does not read is neither echoed nor dropped) and leaves a
  // write of 1 MiB pending in it; then `rest`.
  static std::string with_pending_write(const std::string& rest) {
    return "spawn_terminal {\"cwd\":\"\",\"cols\":80,\"rows\":24}\n"
           "wait-event terminal-output-1 5000\n"
           "send write_terminal {\"id\":1,\"data\":\"" +
           std::string(1 << 20, 'x') + "\"}\n" + rest;
  }
  static constexpr const char* kWriteCutShort =
      "err \"Failed to write terminal data: Input/output error (os error 5)\"";
};

TEST_F(TerminalSession, OutputArrivesAsOrderedEventsAndInTheBuffer) {
  std::filesystem::create_directories(dir / "project");
  fake_powershell("printf '%s|' \"$@\"; pwd; i=1; while [ $i -le 3000 ]; do echo \"line $i\"; i=$((i+1)); done\n");
  auto run = test::invoke_script(env, "spawn_terminal {\"cwd\":\"" + (dir / "project").string() +
                                          "\",\"cols\":80,\"rows\":24}\n"
                                          "wait-event terminal-exit-1 5000\n"
                                          "read_terminal_buffer {\"id\":1}\n"
                                          "read_terminal_buffer {\"id\":1,\"afterSeq\":2}\n"
                                          "terminal_has_exited {\"id\":1}\n");
  const auto events = test::events_named(run.lines, "terminal-output-1");
  ASSERT_FALSE(events.empty()) << run.out;
  for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i]["seq"], i + 1);
  const std::string text = test::joined_data(events);
  EXPECT_EQ(
      text.rfind("-NoLogo|-NoProfile|-ExecutionPolicy|Bypass|" + (dir / "project").string() + "\r\nline 1\r\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("line 3000\r\n"), std::string::npos);

  const auto replies = answers(run);
  ASSERT_EQ(replies.size(), 4u) << run.out;
  EXPECT_EQ(replies[0], "ok 1");
  const Json all = snapshot(replies[1]);
  EXPECT_EQ(all["exited"], true);
  EXPECT_EQ(all["chunks"], Json(events));
  EXPECT_EQ(snapshot(replies[2])["chunks"].size(), events.size() - 2);
  EXPECT_EQ(replies[3], "ok true");
  // One exit event, after the last output.
  EXPECT_EQ(test::events_named(run.lines, "terminal-exit-1").size(), 1u);
  std::size_t last_output = 0, exit_line = 0;
  for (std::size_t i = 0; i < run.lines.size(); ++i) {
    if (run.lines[i].rfind("event terminal-output-1 ", 0) == 0) last_output = i;
    if (run.lines[i] == "event terminal-exit-1 null") exit_line = i;
  }
  EXPECT_LT(last_output, exit_line);
}

TEST_F(TerminalSession, TheShellStartsInTheChosenFolder) {
  std::filesystem::create_directories(dir / "project");
  fake_powershell("pwd\n");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", home},
      {"~", home},
      {"~/project", home},
      {(dir / "missing").string(), home},
      {(dir / "project").string(), (dir / "project").string()}};
  std::string script;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    script += "spawn_terminal {\"cwd\":" + Json(cases[i].first).dump() + ",\"cols\":80,\"rows\":24}\n";
    script += "wait-event terminal-exit-" + std::to_string(i + 1) + " 5000\n";
    script += "read_terminal_buffer {\"id\":" + std::to_string(i + 1) + "}\n";
  }
  const auto replies = answers(test::invoke_script(env, script));
  ASSERT_EQ(replies.size(), 2 * cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(replies[2 * i], "ok " + std::to_string(i + 1));
    EXPECT_EQ(test::joined_data(snapshot(replies[2 * i + 1])["chunks"]), cases[i].second + "\r\n") << cases[i].first;
  }
}

TEST_F(TerminalSession, TheFirstCommandAndLaterInputReachTheProgram) {
  fake_powershell("stty raw -echo; head -c 12 > '" + (dir / "first").string() + "'; head -c 30000 > '" +
                  (dir / "input").string() + "'; echo finished\n");
  // Multi-byte characters fall across the 4,096-byte pieces of the input.
  std::string data;
  const std::string piece = "中文输入 piece ";
  while (data.size() + piece.size() <= 30000) data += piece;
  data += std::string(30000 - data.size(), 'x');
  auto run = test::invoke_script(env,
                                 "spawn_terminal {\"cwd\":\"\",\"command\":\"hello world\",\"cols\":80,\"rows\":24}\n"
                                 "wait 500\n"
                                 "write_terminal {\"id\":1,\"data\":" +
                                     Json(data).dump() +
                                     "}\n"
                                     "wait-event terminal-exit-1 5000\n");
  EXPECT_EQ(test::read_file(dir / "first"), "hello world\r");
  EXPECT_EQ(test::read_file(dir / "input"), data);
  EXPECT_NE(test::joined_data(test::events_named(run.lines, "terminal-output-1")).find("finished"), std::string::npos);
  EXPECT_EQ(answers(run), (std::vector<std::string>{"ok 1", "ok null"}));
}

TEST_F(TerminalSession, TheProgramSeesTheNewSize) {
  fake_powershell("stty size; read -r x; stty size\n");
  auto run = test::invoke_script(env,
                                 "spawn_terminal {\"cwd\":\"\",\"cols\":80,\"rows\":24}\n"
                                 "wait-event terminal-output-1 5000\n"
                                 "resize_terminal {\"id\":1,\"cols\":132,\"rows\":43}\n"
                                 "write_terminal {\"id\":1,\"data\":\"\\r\"}\n"
                                 "wait-event terminal-exit-1 5000\n"
                                 "resize_terminal {\"id\":1,\"cols\":80,\"rows\":24}\n"
                                 "write_terminal {\"id\":1,\"data\":\"x\"}\n");
  const std::string text = test::joined_data(test::events_named(run.lines, "terminal-output-1"));
  EXPECT_EQ(text, "24 80\r\n\r\n43 132\r\n");
  EXPECT_EQ(answers(run), (std::vector<std::string>{"ok 1", "ok null", "ok null", "err \"Terminal 1 does not exist\"",
                                                    "err \"Terminal 1 does not exist\""}));
}

TEST_F(TerminalSession, KillEndsTheWholeGroupAndItsOutputEvents) {
  fake_powershell("echo $$ > '" + (dir / "pid").string() + "'; sleep 1000 & echo $! > '" + (dir / "bg").string() +
                  "'; while :; do echo tick; sleep 0.01; done\n");
  auto run = test::invoke_script(env,
                                 "spawn_terminal {\"cwd\":\"\",\"cols\":80,\"rows\":24}\n"
                                 "wait-event terminal-output-1 5000\n"
                                 "wait 100\n"
                                 "kill_terminal {\"id\":1}\n"
                                 "wait-event terminal-exit-1 5000\n"
                                 "wait 200\n"
                                 "kill_terminal {\"id\":1}\n"
                                 "read_terminal_buffer {\"id\":1}\n");
  EXPECT_FALSE(test::events_named(run.lines, "terminal-output-1").empty());
  const auto killed = std::find(run.lines.begin(), run.lines.end(), "ok null");
  ASSERT_NE(killed, run.lines.end()) << run.out;
  for (auto it = killed; it != run.lines.end(); ++it) EXPECT_NE(it->rfind("event terminal-output-1", 0), 0u) << *it;
  EXPECT_EQ(test::events_named(run.lines, "terminal-exit-1").size(), 1u);
  EXPECT_EQ(answers(run),
            (std::vector<std::string>{"ok 1", "ok null", "ok null", "err \"Terminal 1 does not exist\""}));
  EXPECT_TRUE(test::process_ends(test::pid_from(dir / "pid")));
  EXPECT_TRUE(test::process_ends(test::pid_from(dir / "bg")));
}

TEST_F(TerminalSession, AWriteThatAProgramDoesNotReadHoldsUpNoOtherCommand) {
  fake_powershell("stty raw -echo; echo ready; exec sleep 1000\n");
  auto run = test::invoke_script(env, with_pending_write("spawn_terminal {\"cwd\":\"\",\"cols\":80,\"rows\":24}\n"
                                                         "resize_terminal {\"id\":1,\"cols\":100,\"rows\":30}\n"
                                                         "terminal_has_exited {\"id\":1}\n"
                                                         "kill_terminal {\"id\":2}\n"
                                                         "kill_terminal {\"id\":1}\n"
                                                         "wait-event terminal-exit-1 5000\n"));
  auto replies = answers(run);
  ASSERT_EQ(replies.size(), 7u) << run.out;
  EXPECT_EQ(std::vector<std::string>(replies.begin(), replies.begin() + 5),
            (std::vector<std::string>{"ok 1", "ok 2", "ok null", "ok false", "ok null"}));
  // The kill answers, and the write it cut short answers its error, in either order.
  std::sort(replies.begin() + 5, replies.end());
  EXPECT_EQ(replies[5], kWriteCutShort);
  EXPECT_EQ(replies[6], "ok null");
  EXPECT_EQ(test::events_named(run.lines, "terminal-exit-1").size(), 1u);
}

TEST_F(TerminalSession, AProgramThatExitsEndsAPendingWrite) {
  // It reads a little of the write, then exits; a background job keeps the console open.
  fake_powershell("stty raw -echo; sleep 1000 & echo ready; head -c 1 > /dev/null; exit 0\n");
  auto run = test::invoke_script(env, with_pending_write("wait-event terminal-exit-1 10000\n"
                                                         "terminal_has_exited {\"id\":1}\n"));
  // The write's answer and the end of the output come from the same exit, in either order.
  auto replies = answers(run);
  std::sort(replies.begin(), replies.end());
  EXPECT_EQ(replies, (std::vector<std::string>{kWriteCutShort, "ok 1", "ok true"})) << run.out;
}

TEST_F(TerminalSession, AProgramThatExitsByItselfEndsOnceAndKeepsItsBuffer) {
  fake_powershell("echo bye\n");
  auto run = test::invoke_script(env,
                                 "spawn_terminal {\"cwd\":\"\",\"cols\":80,\"rows\":24,\"agent\":\"opencode\"}\n"
                                 "wait-event terminal-exit-1 5000\n"
                                 "wait 300\n"
                                 "terminal_has_exited {\"id\":1}\n"
                                 "write_terminal {\"id\":1,\"data\":\"x\"}\n"
                                 "kill_terminal {\"id\":1}\n"
                                 "terminal_has_exited {\"id\":1}\n"
                                 "spawn_terminal {\"cwd\":\"\",\"cols\":80,\"rows\":24}\n"
                                 "wait-event terminal-exit-2 5000\n");
  EXPECT_EQ(test::events_named(run.lines, "terminal-exit-1").size(), 1u);
  EXPECT_EQ(test::joined_data(test::events_named(run.lines, "terminal-output-1")), "bye\r\n");
  EXPECT_EQ(answers(run), (std::vector<std::string>{"ok 1", "ok true", "err \"Terminal 1 does not exist\"", "ok null",
                                                    "err \"Terminal 1 does not exist\"", "ok 2"}));
}

TEST_F(TerminalSession, ABurstOfChineseTextArrivesWhole) {
  std::string text = "a";
  while (text.size() < 300000) text += "中文输出测试，终端里每天都是中文。\n";
  test::write_file(dir / "zh.txt", text);
  fake_powershell("stty -opost; cat '" + (dir / "zh.txt").string() + "'\n");
  auto run = test::invoke_script(env,
                                 "spawn_terminal {\"cwd\":\"\",\"cols\":80,\"rows\":24}\n"
                                 "wait-event terminal-exit-1 10000\n"
                                 "read_terminal_buffer {\"id\":1}\n");
  const auto events = test::events_named(run.lines, "terminal-output-1");
  EXPECT_EQ(test::joined_data(events), text);
  const auto replies = answers(run);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(test::joined_data(snapshot(replies[1])["chunks"]), text);
}

TEST_F(TerminalSession, RegistryVariablesReachNewSessions) {
  const auto reg = test::standin("reg").string();
  test::run(reg, {"add", "HKCU\\Environment", "/v", "MIREVAL_FROM_REG", "/t", "REG_SZ", "/d", "from registry", "/f"},
            env);
  test::run(reg, {"add", "HKCU\\Environment", "/v", "Path", "/t", "REG_EXPAND_SZ", "/d", "%HOME%/regtools", "/f"}, env);
  fake_powershell("echo \"reg=$MIREVAL_FROM_REG\"; echo \"path=$PATH\"\n");
  auto run = test::invoke_script(env,
                                 "spawn_terminal {\"cwd\":\"\",\"cols\":80,\"rows\":24}\n"
                                 "wait-event terminal-exit-1 5000\n");
  const std::string text = test::joined_data(test::events_named(run.lines, "terminal-output-1"));
  EXPECT_NE(text.find("reg=from registry\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(":/usr/bin:/bin:" + home + "/regtools\r\n"), std::string::npos) << text;
}

TEST_F(TerminalSession, AShellThatCannotStartIsReported) {
  fake_powershell("#!/nonexistent/interpreter\n");
  auto run = test::invoke(env, "spawn_terminal", R"({"cwd":"","cols":80,"rows":24})");
  EXPECT_EQ(run.out,
            "err \"Failed to start shell: exec `powershell -NoLogo -NoProfile -ExecutionPolicy Bypass` in cwd `" +
                home + "` failed: No such file or directory (os error 2)\"\n");
}

TEST_F(TerminalSession, TheStandInIsAnInteractiveShellWhoseForegroundJobsAreKilled) {
  auto run = test::invoke_script(env,
                                 "spawn_terminal {\"cwd\":\"\",\"command\":\"echo $((6*7))\",\"cols\":80,\"rows\":24}\n"
                                 "wait 500\n"
                                 "write_terminal {\"id\":1,\"data\":\"sh -c 'echo $$ > " +
                                     (dir / "job").string() +
                                     "; exec sleep 1000'\\r\"}\n"
                                     "wait 800\n"
                                     "kill_terminal {\"id\":1}\n"
                                     "wait-event terminal-exit-1 5000\n");
  const std::string text = test::joined_data(test::events_named(run.lines, "terminal-output-1"));
  EXPECT_NE(text.find("42"), std::string::npos) << text;
  EXPECT_TRUE(test::process_ends(test::pid_from(dir / "job")));
  EXPECT_EQ(test::events_named(run.lines, "terminal-exit-1").size(), 1u);
}

}  // namespace
