/*
 * Runs the terminal commands against a session built on fake parts, and checks both the answer and
 * what reached the writer, console or child. Commands find the session by its id in a
 * TerminalState. Writes are carried out on the session's real input thread and answered through a
 * callback, so the log is read after the answer has come. Ending the output and killing differ: an
 * ended session can still be read, a killed one is forgotten.
 */
#include <gtest/gtest.h>

#include "commands/terminal/terminal_commands.hpp"
#include "commands/terminal/terminal_fakes.hpp"

namespace {

using namespace mireval;
using namespace mireval::terminal;

// A state with session 7 on fake parts and a buffer holding one chunk.
struct FakeSession {
  TerminalState state;
  // Shared with the state, so a test can still call the session after a kill has removed it there.
  std::shared_ptr<TerminalSession> session;
  test::FakeWriter* writer = nullptr;  // set up before the first write only
  std::shared_ptr<std::vector<std::string>> written;
  test::FakeConsole* console = nullptr;
  int kills = 0;
  std::vector<std::pair<int, int>> resizes;

  FakeSession() {
    auto fake_writer = std::make_unique<test::FakeWriter>();
    // The plain pointers are taken before the parts move into the session, which owns them from
    // then on.
    writer = fake_writer.get();
    written = writer->log;
    auto fake_console = std::make_unique<test::FakeConsole>();
    console = fake_console.get();
    console->resizes = &resizes;
    session = test::fake_session(7, std::move(fake_console), std::make_unique<test::FakeChild>(&kills),
                                 std::move(fake_writer));
    // This takes sequence number 1, which the snapshot test below relies on.
    session->add_output("out", [](const TerminalChunk&) {});
    add_session(state, session);
  }
  // Waits for the input thread's answer; if none comes within 30 seconds the result is the error
  // "no answer".
  std::expected<void, std::string> write(std::uint64_t id, std::string data) {
    test::Outcome<void> outcome;
    write_terminal(state, id, std::move(data), outcome.callback());
    return outcome.get();
  }
  bool registered() { return find_session(state, 7) != nullptr; }
};

TEST(TerminalCommands, InputGoesOutInFlushedPiecesOf4096Bytes) {
  struct Case {
    std::size_t size;
    std::vector<std::string> log;
  };
  // 10000 bytes go out as 4096 + 4096 + 1808, each piece flushed before the next. Empty input
  // succeeds without a write or a flush.
  const Case cases[] = {
      {0, {}},
      {4096, {"write:4096", "flush"}},
      {10000, {"write:4096", "flush", "write:4096", "flush", "write:1808", "flush"}},
  };
  for (const Case& c : cases) {
    FakeSession session;
    EXPECT_TRUE(session.write(7, std::string(c.size, 'k')));
    EXPECT_EQ(*session.written, c.log) << c.size;
  }
}

TEST(TerminalCommands, WritesGoOutInTheOrderTheyCameEachAnsweredOnItsOwn) {
  FakeSession session;
  // Counted from 0, so this fails the third write. Each write has its own length, which makes the
  // missing "write:3" visible in the log.
  session.writer->fail_at = 2;
  std::vector<test::Outcome<void>> outcomes(4);
  // All four are handed over before any answer is awaited, so the order is kept by the session and
  // not by the caller's waiting.
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    write_terminal(session.state, 7, std::string(i + 1, 'k'), outcomes[i].callback());
  }
  EXPECT_TRUE(outcomes[0].get());
  EXPECT_TRUE(outcomes[1].get());
  EXPECT_EQ(outcomes[2].get().error(), "Failed to write terminal data: Broken pipe (os error 32)");
  EXPECT_TRUE(outcomes[3].get());
  EXPECT_EQ(*session.written, (std::vector<std::string>{"write:1", "flush", "write:2", "flush", "write:4", "flush"}));
}

TEST(TerminalCommands, AFailedWriteKeepsTheEarlierPieces) {
  FakeSession session;
  // The second piece fails: the first is already out and flushed, and the last 1808 bytes are not
  // tried.
  session.writer->fail_at = 1;
  auto written = session.write(7, std::string(10000, 'k'));
  EXPECT_EQ(written.error(), "Failed to write terminal data: Broken pipe (os error 32)");
  EXPECT_EQ(*session.written, (std::vector<std::string>{"write:4096", "flush"}));
}

TEST(TerminalCommands, ResizeGoesToTheConsoleUnchanged) {
  FakeSession session;
  // Zero columns and the largest 16-bit row count pass through, so no range is enforced on the way
  // to the console.
  EXPECT_TRUE(resize_terminal(session.state, 7, 0, 65535));
  EXPECT_EQ(session.resizes, (std::vector<std::pair<int, int>>{{0, 65535}}));
  session.console->resize_error = "failed to resize console to 1x1: HRESULT: -1";
  EXPECT_EQ(resize_terminal(session.state, 7, 1, 1).error(),
            "Failed to resize terminal: failed to resize console to 1x1: HRESULT: -1");
}

TEST(TerminalCommands, KillKillsForgetsAndIsRepeatable) {
  FakeSession session;
  // The output still waiting for the page is withdrawn once the session can send no more.
  std::vector<std::string> withdrawn;
  // The second function is called with the name of the event to withdraw. Adding output inside it
  // shows that the session was closed to output first; in the other order a late chunk could be
  // sent after the withdrawal.
  const commands::AppHandle app({}, [&](const std::string& event) {
    int sent = 0;
    session.session->add_output("racing", [&](const TerminalChunk&) { ++sent; });
    EXPECT_EQ(sent, 0) << "output sent after the withdrawal";
    withdrawn.push_back(event);
  });
  EXPECT_TRUE(kill_terminal(session.state, 7, app));
  EXPECT_EQ(withdrawn, std::vector<std::string>{"terminal-output-7"});
  EXPECT_EQ(session.kills, 1);
  EXPECT_FALSE(session.registered());
  // A second kill, or one for an id that was never there, answers with success and leaves the
  // child alone.
  EXPECT_TRUE(kill_terminal(session.state, 7, app));
  EXPECT_TRUE(kill_terminal(session.state, 0, app));
  EXPECT_EQ(session.kills, 1);
  EXPECT_EQ(withdrawn.size(), 1u);  // nothing to withdraw for a session that is gone
  // Output that the reader still delivers is neither kept nor sent.
  int sent = 0;
  session.session->add_output("late", [&](const TerminalChunk&) { ++sent; });
  EXPECT_EQ(sent, 0);
}

TEST(TerminalCommands, UnknownIdsAnswerThatTheTerminalDoesNotExist) {
  FakeSession session;
  EXPECT_EQ(session.write(8, "x").error(), "Terminal 8 does not exist");
  EXPECT_EQ(resize_terminal(session.state, 0, 80, 24).error(), "Terminal 0 does not exist");
  EXPECT_EQ(terminal_has_exited(session.state, 8).error(), "Terminal 8 does not exist");
  EXPECT_EQ(read_terminal_buffer(session.state, 0, std::nullopt).error(), "Terminal 0 does not exist");
}

TEST(TerminalCommands, AnEndedSessionIsStillReadableUntilKilled) {
  FakeSession session;
  // Ends the output as the reader loop would, without a kill, so the session stays registered with
  // its buffer.
  session.session->end_output();
  EXPECT_EQ(session.write(7, "x").error(), "Terminal 7 does not exist");
  EXPECT_EQ(resize_terminal(session.state, 7, 80, 24).error(), "Terminal 7 does not exist");
  EXPECT_TRUE(session.written->empty());
  EXPECT_EQ(*terminal_has_exited(session.state, 7), true);
  EXPECT_EQ(read_terminal_buffer(session.state, 7, std::nullopt)->dump(),
            R"({"chunks":[{"seq":1,"data":"out"}],"exited":true})");
  // Chunk 1 is the last one held, so nothing follows it, yet the exit is still reported.
  EXPECT_EQ(read_terminal_buffer(session.state, 7, 1)->dump(), R"({"chunks":[],"exited":true})");
  EXPECT_TRUE(kill_terminal(session.state, 7, {}));
  EXPECT_EQ(session.kills, 0);  // the program had gone with the output
  EXPECT_EQ(terminal_has_exited(session.state, 7).error(), "Terminal 7 does not exist");
}

}  // namespace
