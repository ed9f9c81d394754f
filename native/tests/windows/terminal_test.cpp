// Terminal sessions on Windows through the command surface and the pseudo console, as the page
// starts them: "powershell" is looked up on the machine Path of the registry, where a test
// console program (programs/console_child) is put first. That program talks to its console
// through CONIN$ and CONOUT$, which wine connects; what wine does not give a program in a
// pseudo console (standard handles, resizing) is in wine_limits_test.cpp.
//
// The machine Path is changed, so these run only in a throw-away registry. The consoles are 200
// columns wide, so that no line of the program wraps.
#include <gtest/gtest.h>

#include <windows.h>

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
    fs::copy_file(test::bin_dir() / "test-programs" / "console-child.exe", fakes / "powershell.exe");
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
  const fs::path project = dir.path() / platform::path_from_text("项目 [演示]");
  fs::create_directories(project);
  const std::string cwd = platform::path_text(project);
  auto run = test::invoke_script(env, "spawn_terminal {\"cwd\":" + Json(cwd).dump() +
                                          ",\"cols\":200,\"rows\":24}\n"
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

}  // namespace
