// Terminal sessions on Windows through the command surface and the pseudo console, as the page
// starts them: "powershell" is looked up on the machine Path of the registry, where a test
// console program is put first. One (programs/console_child) talks to its console through
// CONIN$ and CONOUT$, which wine connects; the other (programs/shell_trampoline) starts the
// real cmd.exe with those two as its standard handles, so a real shell runs the session. What
// wine does not give a program in a pseudo console (standard handles, resizing) is in
// wine_limits_test.cpp.
//
// The machine Path is changed, so these run only in a throw-away registry. The consoles are 200
// columns wide, so that no line of the program wraps.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/terminal/session_checks.hpp"
#include "platform/path_text.hpp"
#include "platform/registry.hpp"
#include "support/platform_fixtures.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* kMachineKey = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

class WindowsTerminal : public ::testing::Test {
 protected:
  // The test program that takes the place of powershell.exe.
  explicit WindowsTerminal(const char* shell = "console-child.exe") : shell_(shell) {}

  const char* shell_;
  test::TempDir dir;
  fs::path fakes = dir / "fakes";
  platform::Environment env = test::sandbox_env(dir.path());
  std::optional<platform::RegistryValue> machine_path;

  void SetUp() override {
    if (auto reason = test::registry_kept_reason()) GTEST_SKIP() << *reason;
    // wine's console host starts wine's desktop process when there is none yet, and that process
    // keeps the console's output pipe open for as long as it runs: the output would then never
    // end. Making the desktop here first starts it from this process instead.
    GetDesktopWindow();
    fs::create_directories(fakes);
    fs::copy_file(test::bin_dir() / "test-programs" / shell_, fakes / "powershell.exe");
    auto path = platform::read_environment_value(platform::RegistryHive::LocalMachine, "Path");
    ASSERT_TRUE(path && path->has_value());
    machine_path = **path;
    set_machine_path(platform::path_text(fakes) + ";" + machine_path->data);
    set_user_variable("MIREVAL_PROBE", "from the registry 注册表");
  }
  void TearDown() override {
    if (machine_path) set_machine_path(machine_path->data);
    reg({"delete", "HKCU\\Environment", "/v", "MIREVAL_PROBE", "/f"});
  }

  test::Run reg(const std::vector<std::string>& args) { return test::run("reg", args, env); }
  void set_machine_path(const std::string& value) {
    ASSERT_EQ(reg({"add", kMachineKey, "/v", "Path", "/t", machine_path->type, "/d", value, "/f"}).exit_code, 0);
  }
  void set_user_variable(const std::string& name, const std::string& value) {
    ASSERT_EQ(reg({"add", "HKCU\\Environment", "/v", name, "/t", "REG_SZ", "/d", value, "/f"}).exit_code, 0);
  }

  static std::vector<std::string> answers(const test::Run& run) {
    std::vector<std::string> out;
    for (const auto& line : run.lines) {
      if (line.rfind("ok ", 0) == 0 || line.rfind("err ", 0) == 0) out.push_back(line);
    }
    return out;
  }
  static std::string output(const test::Run& run, int id = 1) {
    return test::joined_data(test::events_named(run.lines, "terminal-output-" + std::to_string(id)));
  }
  // The number after `label` in the program's output ("started 123 ...", "child 456").
  static DWORD number_after(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    return at == std::string::npos ? 0 : static_cast<DWORD>(std::stoul(text.substr(at + label.size())));
  }
  // A project folder named with Chinese letters, a blank and brackets, as text.
  std::string chinese_project() const {
    const fs::path project = dir.path() / platform::path_from_text("项目 [演示]");
    fs::create_directories(project);
    return platform::path_text(project);
  }
  // The script line that starts a session in `cwd`, 200 columns wide.
  static std::string spawn_in(const std::string& cwd) {
    return "spawn_terminal {\"cwd\":" + Json(cwd).dump() + ",\"cols\":200,\"rows\":24}\n";
  }
  // The text after `label` up to the line's end.
  static std::string text_after(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    if (at == std::string::npos) return {};
    const auto start = at + label.size();
    return text.substr(start, text.find('\r', start) - start);
  }
  // True once the process has ended, within 10 s.
  static bool process_ends(DWORD pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) return true;
    const bool ended = WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
  }
};

// Start, output, input and the program's own exit, with the chosen folder, the shell's
// arguments and a variable of the registry; the output ends once, with the exit event after it.
TEST_F(WindowsTerminal, ASessionRunsTheShellUntilItExits) {
  const std::string cwd = chinese_project();
  auto run = test::invoke_script(env, spawn_in(cwd) +
                                          "wait-event terminal-output-1 10000\n"
                                          "write_terminal {\"id\":1,\"data\":\"hello 中文\\r\"}\n"
                                          "wait 1000\n"
                                          "write_terminal {\"id\":1,\"data\":\"exit 7\\r\"}\n"
                                          "wait-event terminal-exit-1 10000\n"
                                          "read_terminal_buffer {\"id\":1}\n"
                                          "terminal_has_exited {\"id\":1}\n");
  const std::string text = output(run);
  EXPECT_NE(text.find("started "), std::string::npos) << run.out;
  EXPECT_NE(text.find("in " + cwd + "\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("with -NoLogo|-NoProfile|-ExecutionPolicy|Bypass|\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("probe=from the registry 注册表"), std::string::npos) << text;
  EXPECT_NE(text.find("got: hello 中文"), std::string::npos) << text;

  const auto replies = answers(run);
  ASSERT_EQ(replies.size(), 5u) << run.out;
  EXPECT_EQ(replies[0], "ok 1");
  EXPECT_EQ(replies[1], "ok null");
  EXPECT_EQ(replies[2], "ok null");
  const Json buffer = Json::parse(replies[3].substr(3));
  EXPECT_EQ(buffer["exited"], true);
  EXPECT_EQ(buffer["chunks"], Json(test::events_named(run.lines, "terminal-output-1")));
  EXPECT_EQ(replies[4], "ok true");
  ASSERT_EQ(test::events_named(run.lines, "terminal-exit-1").size(), 1u) << run.out;
  EXPECT_EQ(run.lines.back(), "ok true");
  EXPECT_TRUE(process_ends(number_after(text, "started ")));
}

// The session's first command is the program's first line of input.
TEST_F(WindowsTerminal, TheFirstCommandIsTheFirstInput) {
  auto run = test::invoke_script(env,
                                 "spawn_terminal {\"cwd\":\"\",\"command\":\"exit 3\",\"cols\":200,\"rows\":24}\n"
                                 "wait-event terminal-exit-1 10000\n"
                                 "terminal_has_exited {\"id\":1}\n");
  EXPECT_EQ(answers(run), (std::vector<std::string>{"ok 1", "ok true"})) << run.out;
  EXPECT_EQ(output(run).find("got: "), std::string::npos) << output(run);
}

// Killing a session ends the shell and what it started, and its output with one exit event;
// the session is gone afterwards.
TEST_F(WindowsTerminal, KillEndsTheShellAndWhatItStarted) {
  auto run = test::invoke_script(env,
                                 "spawn_terminal {\"cwd\":\"\",\"command\":\"spawn\",\"cols\":200,\"rows\":24}\n"
                                 "wait-event terminal-output-1 10000\n"
                                 "wait 1500\n"
                                 "kill_terminal {\"id\":1}\n"
                                 "wait-event terminal-exit-1 10000\n"
                                 "write_terminal {\"id\":1,\"data\":\"x\"}\n");
  const std::string text = output(run);
  const DWORD shell = number_after(text, "started ");
  const DWORD child = number_after(text, "child ");
  ASSERT_NE(shell, 0u) << run.out;
  ASSERT_NE(child, 0u) << text;
  EXPECT_EQ(answers(run), (std::vector<std::string>{"ok 1", "ok null", "err \"Terminal 1 does not exist\""}))
      << run.out;
  EXPECT_EQ(test::events_named(run.lines, "terminal-exit-1").size(), 1u) << run.out;
  EXPECT_TRUE(process_ends(shell));
  EXPECT_TRUE(process_ends(child));
}

// A daemon that the program starts detached, as Codex starts its app server, belongs to the
// session's job all the same: the job lets nothing break away from it, and closing the session
// ends the daemon, whether it is killed or the program exits by itself.
TEST_F(WindowsTerminal, ADetachedDaemonEndsWithTheSession) {
  for (const char* end : {"kill_terminal {\"id\":1}\n", "write_terminal {\"id\":1,\"data\":\"exit 0\\r\"}\n"}) {
    auto run = test::invoke_script(env, std::string("spawn_terminal {\"cwd\":\"\",\"command\":\"daemon\",\"cols\":200,"
                                                    "\"rows\":24}\n"
                                                    "wait-event terminal-output-1 10000\n"
                                                    "wait 1500\n") +
                                            end + "wait-event terminal-exit-1 10000\n");
    const std::string text = output(run);
    const std::string limits = text_after(text, "job limits ");
    ASSERT_FALSE(limits.empty()) << text;
    // wine answers the query with no limits at all, while it keeps them: the refusal below and
    // the daemon's end show them there.
    if (!test::under_wine()) {
      const DWORD flags = std::stoul(limits, nullptr, 16);
      EXPECT_NE(flags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE, 0u) << limits;
      EXPECT_EQ(flags & (JOB_OBJECT_LIMIT_BREAKAWAY_OK | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK), 0u) << limits;
    }
    EXPECT_EQ(text_after(text, "breakaway refused "), std::to_string(ERROR_ACCESS_DENIED)) << text;
    const DWORD daemon = number_after(text, "daemon ");
    ASSERT_NE(daemon, 0u) << text;
    EXPECT_EQ(test::events_named(run.lines, "terminal-exit-1").size(), 1u) << end << run.out;
    EXPECT_TRUE(process_ends(daemon)) << end;
  }
}

// Resizing the view resizes the session's console: the program sees the new size.
TEST_F(WindowsTerminal, ResizingASessionResizesItsConsole) {
  if (test::under_wine()) GTEST_SKIP() << "wine 8 does not implement ResizePseudoConsole (it answers E_NOTIMPL)";
  auto run = test::invoke_script(env,
                                 "spawn_terminal {\"cwd\":\"\",\"cols\":200,\"rows\":24}\n"
                                 "wait-event terminal-output-1 10000\n"
                                 "resize_terminal {\"id\":1,\"cols\":120,\"rows\":40}\n"
                                 "write_terminal {\"id\":1,\"data\":\"size\\r\"}\n"
                                 "wait 1000\n"
                                 "kill_terminal {\"id\":1}\n");
  EXPECT_EQ(answers(run), (std::vector<std::string>{"ok 1", "ok null", "ok null", "ok null"})) << run.out;
  EXPECT_NE(output(run).find("size 120x40"), std::string::npos) << output(run);
}

// The same path with a real shell: cmd.exe, started in the session's console through the
// trampoline in PowerShell's place.
class WindowsTerminalWithCmd : public WindowsTerminal {
 protected:
  WindowsTerminalWithCmd() : WindowsTerminal("shell-trampoline.exe") {}

  // The cmd.exe processes that a program named powershell.exe started.
  static std::vector<DWORD> shells_of_the_session() {
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    std::vector<PROCESSENTRY32W> processes;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
      processes.push_back(entry);
    }
    CloseHandle(snapshot);
    for (const auto& child : processes) {
      if (_wcsicmp(child.szExeFile, L"cmd.exe") != 0) continue;
      for (const auto& parent : processes) {
        if (parent.th32ProcessID == child.th32ParentProcessID && _wcsicmp(parent.szExeFile, L"powershell.exe") == 0) {
          found.push_back(child.th32ProcessID);
        }
      }
    }
    return found;
  }
};

// The prompt in the chosen folder (Chinese letters, a blank and brackets), typed input with
// Chinese text and a variable of the registry echoed back, and the shell's own exit.
TEST_F(WindowsTerminalWithCmd, ARealShellTakesInputAndExits) {
  const std::string cwd = chinese_project();
  auto run = test::invoke_script(env, spawn_in(cwd) +
                                          "wait-event terminal-output-1 10000\n"
                                          "wait 1000\n"
                                          "write_terminal {\"id\":1,\"data\":\"echo 你好 %MIREVAL_PROBE%\\r\"}\n"
                                          "wait 1500\n"
                                          "write_terminal {\"id\":1,\"data\":\"exit\\r\"}\n"
                                          "wait-event terminal-exit-1 10000\n"
                                          "terminal_has_exited {\"id\":1}\n");
  const std::string text = output(run);
  EXPECT_NE(text.find(cwd + ">"), std::string::npos) << "the prompt in the chosen folder:\n" << text;
  EXPECT_NE(text.find("你好 from the registry 注册表"), std::string::npos) << text;
  EXPECT_EQ(answers(run), (std::vector<std::string>{"ok 1", "ok null", "ok null", "ok true"})) << run.out;
  EXPECT_EQ(test::events_named(run.lines, "terminal-exit-1").size(), 1u) << run.out;
}

// Killing the session ends the real shell and the program running in it, with one exit event.
TEST_F(WindowsTerminalWithCmd, KillEndsARealShellAndWhatItRuns) {
  const std::string program = platform::path_text(test::bin_dir() / "test-programs" / "console-child.exe");
  const std::string line = "\"" + program + "\" from-cmd\r";
  auto run = test::invoke_script(env,
                                 "spawn_terminal {\"cwd\":\"\",\"cols\":200,\"rows\":24}\n"
                                 "wait-event terminal-output-1 10000\n"
                                 "wait 1000\n"
                                 "write_terminal {\"id\":1,\"data\":" +
                                     Json(line).dump() +
                                     "}\n"
                                     "wait 1500\n"
                                     "kill_terminal {\"id\":1}\n"
                                     "wait-event terminal-exit-1 10000\n"
                                     "terminal_has_exited {\"id\":1}\n");
  const std::string text = output(run);
  const DWORD child = number_after(text, "started ");
  ASSERT_NE(child, 0u) << "the program started from cmd:\n" << text;
  EXPECT_NE(text.find("with from-cmd|"), std::string::npos) << text;
  EXPECT_EQ(answers(run), (std::vector<std::string>{"ok 1", "ok null", "ok null", "err \"Terminal 1 does not exist\""}))
      << run.out;
  EXPECT_EQ(test::events_named(run.lines, "terminal-exit-1").size(), 1u) << run.out;
  EXPECT_TRUE(process_ends(child));
  for (int waited = 0; waited < 100 && !shells_of_the_session().empty(); ++waited) Sleep(100);
  EXPECT_TRUE(shells_of_the_session().empty()) << "a cmd.exe of the session still runs";
}

}  // namespace
