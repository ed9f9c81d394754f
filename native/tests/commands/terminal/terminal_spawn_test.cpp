// A start that fails part-way leaves no shell running and nothing registered.
#include <gtest/gtest.h>

#include "commands/terminal/session_checks.hpp"
#include "commands/terminal/spawn_terminal.hpp"
#include "commands/terminal/terminal_fakes.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
using namespace mireval::terminal;

constexpr const char* kPoisoned = "poisoned lock: another task failed inside";

// A real console whose input writer cannot be had.
class NoWriterConsole : public platform::PseudoConsole {
 public:
  explicit NoWriterConsole(std::unique_ptr<platform::PseudoConsole> real) : real_(std::move(real)) {}
  std::expected<void, std::string> resize(platform::PtySize size) override { return real_->resize(size); }
  std::expected<std::unique_ptr<platform::PtyChild>, std::string> spawn(const platform::PtyCommand& c) override {
    return real_->spawn(c);
  }

 protected:
  std::expected<std::unique_ptr<platform::PtyReader>, std::string> open_reader() override { return real_->take_reader(); }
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

  template <typename T>
  static void poison(Guarded<T>& guarded) {
    (void)guarded.with([](auto&) -> void { throw std::runtime_error("failed inside"); });
  }
  static std::size_t registered(TerminalState& state) {
    std::size_t count = 0;
    (void)state.terminals->with([&](auto& map) { count += map.size(); });
    (void)state.buffers->with([&](auto& map) { count += map.size(); });
    return count;
  }
};

TEST_F(TerminalSpawn, APoisonedTerminalsLockSpendsTheIdAndStopsTheShell) {
  TerminalState state;
  poison(*state.terminals);
  test::EventLog log;
  auto id = spawn_terminal(log.handle(), state, SpawnRequest{});
  EXPECT_EQ(id.error(), std::string("Failed to lock terminal state: ") + kPoisoned);
  EXPECT_EQ(state.next_id.load(), 2u);
  EXPECT_TRUE(test::no_process_mentions((dir / "powershell").string()));
}

TEST_F(TerminalSpawn, APoisonedBuffersLockUnregistersTheSessionAndStopsTheShell) {
  TerminalState state;
  poison(*state.buffers);
  test::EventLog log;
  auto id = spawn_terminal(log.handle(), state, SpawnRequest{});
  EXPECT_EQ(id.error(), std::string("Failed to lock terminal buffers: ") + kPoisoned);
  std::size_t live = 1;
  (void)state.terminals->with([&](auto& map) { live = map.size(); });
  EXPECT_EQ(live, 0u);
  EXPECT_TRUE(test::no_process_mentions((dir / "powershell").string()));
}

TEST_F(TerminalSpawn, AMissingWriterStopsTheShellAndSpendsNoId) {
  TerminalState state;
  test::EventLog log;
  auto opener = [](platform::PtySize size) -> std::expected<std::unique_ptr<platform::PseudoConsole>, std::string> {
    auto real = platform::open_pseudo_console(size);
    if (!real) return std::unexpected(real.error());
    return std::make_unique<NoWriterConsole>(std::move(*real));
  };
  auto id = spawn_terminal(log.handle(), state, SpawnRequest{}, opener);
  EXPECT_EQ(id.error(), "Failed to get PTY writer: no writer");
  EXPECT_EQ(state.next_id.load(), 1u);
  EXPECT_EQ(registered(state), 0u);
  EXPECT_TRUE(test::no_process_mentions((dir / "powershell").string()));
}

TEST_F(TerminalSpawn, AConsoleThatCannotOpenSpendsNothing) {
  TerminalState state;
  test::EventLog log;
  auto opener = [](platform::PtySize) -> std::expected<std::unique_ptr<platform::PseudoConsole>, std::string> {
    return std::unexpected(std::string("out of ptys"));
  };
  EXPECT_EQ(spawn_terminal(log.handle(), state, SpawnRequest{}, opener).error(), "Failed to create PTY: out of ptys");
  EXPECT_EQ(state.next_id.load(), 1u);
  EXPECT_EQ(registered(state), 0u);
}

}  // namespace
