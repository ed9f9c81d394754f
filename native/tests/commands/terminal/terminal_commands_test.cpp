#include <gtest/gtest.h>

#include "commands/terminal/terminal_commands.hpp"
#include "commands/terminal/terminal_fakes.hpp"

namespace {

using namespace mireval;
using namespace mireval::terminal;

constexpr const char* kPoisoned = "poisoned lock: another task failed inside";

template <typename T>
void poison(Guarded<T>& guarded) {
  (void)guarded.with([](auto&) -> void { throw std::runtime_error("failed inside"); });
}

// A state with session 7 on fake parts and a buffer holding one chunk.
struct FakeSession {
  TerminalState state;
  test::FakeWriter* writer = nullptr;
  test::FakeConsole* console = nullptr;
  int kills = 0;
  std::vector<std::pair<int, int>> resizes;

  FakeSession() {
    auto fake_writer = std::make_unique<test::FakeWriter>();
    writer = fake_writer.get();
    auto fake_console = std::make_unique<test::FakeConsole>();
    console = fake_console.get();
    console->resizes = &resizes;
    TerminalHandle handle{std::move(fake_console), std::make_shared<WriterCell>(std::move(fake_writer)),
                          std::make_shared<ChildCell>(std::make_unique<test::FakeChild>(&kills))};
    (void)state.terminals->with([&](auto& map) { map.emplace(7, std::move(handle)); });
    (void)state.buffers->with([](auto& map) { push_terminal_output(map[7], "out"); });
  }
  bool has_handle() {
    bool found = false;
    (void)state.terminals->with([&](auto& map) { found = map.contains(7); });
    return found;
  }
  bool has_buffer() {
    bool found = false;
    (void)state.buffers->with([&](auto& map) { found = map.contains(7); });
    return found;
  }
};

TEST(TerminalCommands, InputGoesOutInFlushedPiecesOf4096Bytes) {
  struct Case {
    std::size_t size;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {0, {}},
      {4096, {"write:4096", "flush"}},
      {10000, {"write:4096", "flush", "write:4096", "flush", "write:1808", "flush"}},
  };
  for (const Case& c : cases) {
    FakeSession session;
    EXPECT_TRUE(write_terminal(session.state, 7, std::string(c.size, 'k')));
    EXPECT_EQ(session.writer->log, c.log) << c.size;
  }
}

TEST(TerminalCommands, AFailedWriteKeepsTheEarlierPieces) {
  FakeSession session;
  session.writer->fail_at = 1;
  auto written = write_terminal(session.state, 7, std::string(10000, 'k'));
  EXPECT_EQ(written.error(), "Failed to write terminal data: Broken pipe (os error 32)");
  EXPECT_EQ(session.writer->log, (std::vector<std::string>{"write:4096", "flush"}));
}

TEST(TerminalCommands, ResizeGoesToTheConsoleUnchanged) {
  FakeSession session;
  EXPECT_TRUE(resize_terminal(session.state, 7, 0, 65535));
  EXPECT_EQ(session.resizes, (std::vector<std::pair<int, int>>{{0, 65535}}));
  session.console->resize_error = "failed to resize console to 1x1: HRESULT: -1";
  EXPECT_EQ(resize_terminal(session.state, 7, 1, 1).error(),
            "Failed to resize terminal: failed to resize console to 1x1: HRESULT: -1");
}

TEST(TerminalCommands, KillKillsForgetsAndIsRepeatable) {
  FakeSession session;
  EXPECT_TRUE(kill_terminal(session.state, 7));
  EXPECT_EQ(session.kills, 1);
  EXPECT_FALSE(session.has_handle());
  EXPECT_FALSE(session.has_buffer());
  EXPECT_TRUE(kill_terminal(session.state, 7));
  EXPECT_TRUE(kill_terminal(session.state, 0));
  EXPECT_EQ(session.kills, 1);
}

TEST(TerminalCommands, UnknownIdsAnswerThatTheTerminalDoesNotExist) {
  FakeSession session;
  EXPECT_EQ(write_terminal(session.state, 8, "x").error(), "Terminal 8 does not exist");
  EXPECT_EQ(resize_terminal(session.state, 0, 80, 24).error(), "Terminal 0 does not exist");
  EXPECT_EQ(terminal_has_exited(session.state, 8).error(), "Terminal 8 does not exist");
  EXPECT_EQ(read_terminal_buffer(session.state, 0, std::nullopt).error(), "Terminal 0 does not exist");
}

TEST(TerminalCommands, AnEndedSessionIsStillReadableUntilKilled) {
  FakeSession session;
  (void)session.state.terminals->with([](auto& map) { map.erase(7); });
  (void)session.state.buffers->with([](auto& map) { map[7].exited = true; });
  EXPECT_EQ(write_terminal(session.state, 7, "x").error(), "Terminal 7 does not exist");
  EXPECT_EQ(*terminal_has_exited(session.state, 7), true);
  EXPECT_EQ(read_terminal_buffer(session.state, 7, std::nullopt)->dump(),
            R"({"chunks":[{"seq":1,"data":"out"}],"exited":true})");
  EXPECT_EQ(read_terminal_buffer(session.state, 7, 1)->dump(), R"({"chunks":[],"exited":true})");
  EXPECT_TRUE(kill_terminal(session.state, 7));
  EXPECT_EQ(terminal_has_exited(session.state, 7).error(), "Terminal 7 does not exist");
}

TEST(TerminalCommands, PoisonedLocksAnswerTheirTexts) {
  const std::string state_text = std::string("Failed to lock terminal state: ") + kPoisoned;
  const std::string buffers_text = std::string("Failed to lock terminal buffers: ") + kPoisoned;
  {
    FakeSession session;
    poison(*session.state.terminals);
    EXPECT_EQ(write_terminal(session.state, 7, "x").error(), state_text);
    EXPECT_EQ(resize_terminal(session.state, 7, 1, 1).error(), state_text);
    EXPECT_EQ(kill_terminal(session.state, 7).error(), state_text);
    EXPECT_TRUE(session.has_buffer());
  }
  {
    FakeSession session;
    poison(*session.state.buffers);
    for (std::uint64_t id : {0, 7, 99}) {
      EXPECT_EQ(terminal_has_exited(session.state, id).error(), buffers_text);
      EXPECT_EQ(read_terminal_buffer(session.state, id, std::nullopt).error(), buffers_text);
    }
    // The kill still happens; the buffer stays behind its poisoned lock.
    EXPECT_TRUE(kill_terminal(session.state, 7));
    EXPECT_EQ(session.kills, 1);
  }
  {
    FakeSession session;
    (void)session.state.terminals->with([](auto& map) { poison(*map.at(7).writer); });
    EXPECT_EQ(write_terminal(session.state, 7, "x").error(), std::string("Failed to lock terminal writer: ") + kPoisoned);
    EXPECT_TRUE(session.writer->log.empty());
  }
  {
    FakeSession session;
    (void)session.state.terminals->with([](auto& map) { poison(*map.at(7).child); });
    EXPECT_EQ(kill_terminal(session.state, 7).error(), std::string("Failed to lock terminal process: ") + kPoisoned);
    EXPECT_EQ(session.kills, 0);
    EXPECT_FALSE(session.has_handle());
    EXPECT_TRUE(session.has_buffer());
  }
}

TEST(TerminalCommands, TheFailureThatPoisonsALockIsReportedAsItself) {
  Guarded<int> guarded(1);
  auto failed = guarded.with([](int&) -> int { throw std::runtime_error("out of memory"); });
  EXPECT_EQ(failed.error(), "out of memory");
  EXPECT_EQ(guarded.with([](int& v) { return v; }).error(), kPoisoned);
}

}  // namespace
