// Sessions started in-process, with a fake shell first on the application's PATH: a start that
// fails part-way leaves no shell running and nothing registered, and whatever a session starts
// ends with it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "commands/shared/app_paths.hpp"
#include "commands/terminal/session_checks.hpp"
#include "commands/terminal/spawn_terminal.hpp"
#include "commands/terminal/terminal_commands.hpp"
#include "commands/terminal/terminal_fakes.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
using namespace mireval::terminal;

// A real console whose input writer cannot be had.
class NoWriterConsole : public platform::PseudoConsole {
 public:
  explicit NoWriterConsole(std::unique_ptr<platform::PseudoConsole> real) : real_(std::move(real)) {}
  std::expected<void, std::string> resize(platform::PtySize size) override { return real_->resize(size); }
  std::expected<std::unique_ptr<platform::PtyChild>, std::string> spawn(const platform::PtyCommand& c) override {
    return real_->spawn(c);
  }

 protected:
  std::expected<std::unique_ptr<platform::PtyReader>, std::string> open_reader() override {
    return real_->take_reader();
  }
  std::expected<std::unique_ptr<platform::PtyWriter>, std::string> open_writer() override {
    return std::unexpected(std::string("no writer"));
  }

 private:
  std::unique_ptr<platform::PseudoConsole> real_;
};

class TerminalSpawn : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string saved_path = platform::env_store::get("PATH").value_or("");

  // A shell that waits, found first on the application's PATH; its command line names `dir`.
  void SetUp() override {
    test::write_script(dir / "powershell", "sleep 1000\n");
    platform::env_store::set("PATH", dir.path().string() + ":" + saved_path);
  }
  void TearDown() override { platform::env_store::set("PATH", saved_path); }

  static std::expected<std::uint64_t, std::string> spawn(TerminalState& state, const SpawnRequest& request,
                                                         const ConsoleOpener& opener = platform::open_pseudo_console) {
    test::Outcome<std::uint64_t> outcome;
    spawn_terminal(commands::AppHandle{}, state, request, outcome.callback(), opener);
    return outcome.get();
  }
  static std::size_t registered(TerminalState& state) {
    std::lock_guard lock(state.mutex);
    return state.sessions.size();
  }
};

TEST_F(TerminalSpawn, AMissingWriterStopsTheShellAndSpendsNoId) {
  TerminalState state;
  auto opener = [](platform::PtySize size) -> std::expected<std::unique_ptr<platform::PseudoConsole>, std::string> {
    auto real = platform::open_pseudo_console(size);
    if (!real) return std::unexpected(real.error());
    return std::make_unique<NoWriterConsole>(std::move(*real));
  };
  EXPECT_EQ(spawn(state, SpawnRequest{}, opener).error(), "Failed to get PTY writer: no writer");
  EXPECT_EQ(state.next_id.load(), 1u);
  EXPECT_EQ(registered(state), 0u);
  EXPECT_TRUE(test::no_process_mentions((dir / "powershell").string()));
}

TEST_F(TerminalSpawn, AConsoleThatCannotOpenSpendsNothing) {
  TerminalState state;
  auto opener = [](platform::PtySize) -> std::expected<std::unique_ptr<platform::PseudoConsole>, std::string> {
    return std::unexpected(std::string("out of ptys"));
  };
  EXPECT_EQ(spawn(state, SpawnRequest{}, opener).error(), "Failed to create PTY: out of ptys");
  EXPECT_EQ(state.next_id.load(), 1u);
  EXPECT_EQ(registered(state), 0u);
}

// Programs that a job-control shell starts in process groups of their own, and one that
// ignores the hang-up, end with the session: when it is killed, and when its shell exits.
TEST_F(TerminalSpawn, EveryProgramStartedInTheConsoleEndsWithTheSession) {
  const auto file = [&](const char* name) { return fmt::format("'{}'", (dir / name).string()); };
  const std::string starts = "set -m; echo $$ > " + file("shell") + "; sleep 1000 & echo $! > " + file("bg") +
                             "; cut -d' ' -f5 /proc/$!/stat > " + file("bg-group") +
                             "; nohup sleep 1000 > /dev/null 2>&1 & echo $! > " + file("nohup") + "; ";
  for (const bool killed : {true, false}) {
    for (const char* name : {"shell", "bg", "bg-group", "nohup"}) std::filesystem::remove(dir / name);
    test::write_script(dir / "powershell", starts + (killed ? "while :; do sleep 1; done\n" : "exit 0\n"));
    TerminalState state;
    auto id = spawn(state, SpawnRequest{});
    ASSERT_TRUE(id) << id.error();
    const int shell = test::pid_from(dir / "shell");
    const int background = test::pid_from(dir / "bg");
    const int ignoring_hang_up = test::pid_from(dir / "nohup");
    ASSERT_GT(background, 0);
    ASSERT_GT(ignoring_hang_up, 0);
    EXPECT_NE(test::pid_from(dir / "bg-group"), shell) << "the job has a process group of its own";
    if (killed) {
      EXPECT_TRUE(kill_terminal(state, *id, {}));
    }
    EXPECT_TRUE(test::process_ends(shell)) << killed;
    EXPECT_TRUE(test::process_ends(background)) << killed;
    EXPECT_TRUE(test::process_ends(ignoring_hang_up)) << killed;
  }
}

// Claude Code sends ANTHROPIC_API_KEY beside the relay's token: while Claude Code points at the
// relay, no session carries the user's own key, not even one set as a user variable.
TEST_F(TerminalSpawn, TheUsersOwnAnthropicKeyStaysOutWhileTheRelayIsApplied) {
  const std::string saved_store = platform::env_store::get("MIREVAL_REG_STORE").value_or("");
  const auto settings = commands::claude_settings_path();
  test::write_file(
      dir / "registry.json",
      R"({"HKEY_CURRENT_USER\\Environment": {"ANTHROPIC_API_KEY": {"type": "REG_SZ", "data": "sk-ant-own"}}})");
  platform::env_store::set("MIREVAL_REG_STORE", (dir / "registry.json").string());
  const std::string env_file = "'" + (dir / "env").string() + "'";
  test::write_script(dir / "powershell",
                     "env > " + env_file + ".tmp && mv " + env_file + ".tmp " + env_file + "; sleep 1000\n");
  for (const bool applied : {true, false}) {
    if (applied) test::write_file(settings, R"({"env": {"ANTHROPIC_AUTH_TOKEN": "sk-relay"}})");
    std::filesystem::remove(dir / "env");
    TerminalState state;
    auto id = spawn(state, SpawnRequest{});
    ASSERT_TRUE(id) << id.error();
    for (int i = 0; i < 1000 && !std::filesystem::exists(dir / "env"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string env = test::read_file(dir / "env");
    EXPECT_NE(env.find("PATH="), std::string::npos);
    EXPECT_EQ(env.find("ANTHROPIC_API_KEY=sk-ant-own") == std::string::npos, applied) << env;
    EXPECT_TRUE(kill_terminal(state, *id, {}));
    std::filesystem::remove(settings);
  }
  platform::env_store::set("MIREVAL_REG_STORE", saved_store);
}

}  // namespace
