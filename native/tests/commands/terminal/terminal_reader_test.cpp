#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/text.hpp"
#include "commands/terminal/terminal_fakes.hpp"
#include "commands/terminal/terminal_reader.hpp"

namespace {

using namespace mireval;
using namespace mireval::terminal;

struct ReaderRun {
  std::vector<std::string> events;
  TerminalBuffer buffer;
  bool exited = false;  // the snapshot's "exited"
  bool buffer_kept = false;
  bool still_runs = false;
};

std::shared_ptr<TerminalSession> session_5() {
  return test::fake_session(5, std::make_unique<test::FakeConsole>(), nullptr, std::make_unique<test::FakeWriter>());
}

// Runs the loop over scripted reads for session 5 (killed first unless `live`).
ReaderRun run_reader(std::vector<std::string> reads, bool live = true) {
  auto session = session_5();
  if (!live) session->kill();
  test::EventLog log;
  terminal_reader_loop(log.handle(), std::make_unique<test::FakeReader>(std::move(reads)), session);
  ReaderRun run;
  run.events = log.lines;
  if (auto snapshot = session->snapshot(0)) {
    run.buffer_kept = true;
    run.exited = (*snapshot)["exited"].get<bool>();
    for (const auto& chunk : (*snapshot)["chunks"]) {
      run.buffer.chunks.push_back({chunk["seq"].get<std::uint64_t>(), chunk["data"].get<std::string>()});
    }
  }
  run.still_runs = session->resize({24, 80}).has_value();
  return run;
}

std::string joined(const TerminalBuffer& buffer) {
  std::string out;
  for (const auto& chunk : buffer.chunks) out += chunk.data;
  return out;
}

TEST(TerminalReader, OutputBecomesChunksAndEventsThenOneExit) {
  const ReaderRun run = run_reader({"hello ", "world"});
  const std::vector<std::string> expected = {
      R"(terminal-output-5 {"seq":1,"data":"hello "})",
      R"(terminal-output-5 {"seq":2,"data":"world"})",
      "terminal-exit-5 null",
  };
  EXPECT_EQ(run.events, expected);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(joined(run.buffer), "hello world");
  EXPECT_FALSE(run.still_runs);  // the console was released
}

// More than the reading side may have waiting for the sending side (so the reading waits too):
// every read arrives once, in order, with consecutive seqs, and the exit comes after the last.
TEST(TerminalReader, AFloodArrivesWholeAndInOrder) {
  std::vector<std::string> reads;
  std::string text;
  for (int i = 0; reads.size() < 800; ++i) {
    reads.push_back(fmt::format("{:06} 终端输出 ", i) + std::string(3000, static_cast<char>('a' + i % 26)));
    text += reads.back();
  }
  const ReaderRun run = run_reader(reads);
  ASSERT_EQ(run.events.size(), reads.size() + 1);
  std::string sent;
  for (std::size_t i = 0; i < reads.size(); ++i) {
    const std::string& line = run.events[i];
    ASSERT_EQ(line.rfind("terminal-output-5 ", 0), 0u) << i;
    const auto payload = nlohmann::json::parse(line.substr(line.find(' ') + 1));
    EXPECT_EQ(payload["seq"].get<std::uint64_t>(), i + 1);
    sent += payload["data"].get<std::string>();
  }
  EXPECT_EQ(sent, text);
  EXPECT_EQ(run.events.back(), "terminal-exit-5 null");
}

TEST(TerminalReader, AFailedReadEndsTheOutput) {
  const ReaderRun run = run_reader({"a", "<fail>", "never"});
  EXPECT_EQ(run.events.size(), 2u);
  EXPECT_EQ(joined(run.buffer), "a");
  EXPECT_TRUE(run.exited);
}

TEST(TerminalReader, LongReadsArePiecesOfAtMost4096Bytes) {
  const ReaderRun run = run_reader({std::string(8192, 'a') + std::string(100, 'b')});
  ASSERT_EQ(run.buffer.chunks.size(), 3u);
  EXPECT_EQ(run.buffer.chunks[0].data.size(), 4096u);
  EXPECT_EQ(run.buffer.chunks[1].data.size(), 4096u);
  EXPECT_EQ(run.buffer.chunks[2].data, std::string(100, 'b'));
}

TEST(TerminalReader, ACharacterSplitAtAnyByteArrivesWhole) {
  // One-, two-, three- and four-byte characters, cut into two reads at every offset.
  const std::string text = "a\xC3\xA9中\xF0\x9F\x98\x80文z";
  for (std::size_t cut = 1; cut < text.size(); ++cut) {
    const ReaderRun run = run_reader({text.substr(0, cut), text.substr(cut)});
    EXPECT_EQ(joined(run.buffer), text) << "cut at " << cut;
    for (const auto& chunk : run.buffer.chunks) EXPECT_TRUE(base::is_valid_utf8(chunk.data)) << cut;
  }
  // Within one read, across the 4,096-byte boundary between two pieces.
  for (std::size_t lead = 4093; lead <= 4096; ++lead) {
    const std::string long_text = std::string(lead, 'a') + "中文";
    const ReaderRun run = run_reader({long_text});
    EXPECT_EQ(joined(run.buffer), long_text) << lead;
    EXPECT_EQ(run.buffer.chunks.size(), 2u) << lead;
  }
}

TEST(TerminalReader, InvalidBytesAndAnUnfinishedTailBecomeReplacementCharacters) {
  struct Case {
    std::vector<std::string> reads;
    std::string text;
    std::size_t chunks;
  };
  const Case cases[] = {
      {{"a\xFF", "b"},
       "a\xEF\xBF\xBD"
       "b",
       2},
      {{"ok\xE4\xB8"}, "ok\xEF\xBF\xBD", 2},  // tail left at the end: its own last chunk
      {{"\xE4", "\xB8", "\xAD"}, "中", 1},    // pieces that decode to nothing give no chunk
      {{"\xE4"}, "\xEF\xBF\xBD", 1},
  };
  for (const Case& c : cases) {
    const ReaderRun run = run_reader(c.reads);
    EXPECT_EQ(joined(run.buffer), c.text);
    EXPECT_EQ(run.buffer.chunks.size(), c.chunks);
    EXPECT_EQ(run.events.size(), c.chunks + 1);
  }
}

TEST(TerminalReader, AKilledSessionGetsNoOutputEventsButItsExit) {
  const ReaderRun run = run_reader({"dropped"}, /*live=*/false);
  EXPECT_EQ(run.events, std::vector<std::string>{"terminal-exit-5 null"});
  EXPECT_FALSE(run.buffer_kept);
}

}  // namespace
