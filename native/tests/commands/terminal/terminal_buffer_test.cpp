/*
 * Checks the replay buffer of a terminal: appended pieces become numbered chunks, the oldest go
 * when the byte cap is passed, and a reader asks for what follows a number it has. The tests work
 * on plain buffer values, with no session or thread.
 */
#include <gtest/gtest.h>

#include <limits>

#include "commands/terminal/terminal_buffer.hpp"

namespace {

using namespace mireval::terminal;

TerminalBuffer filled(int appends, std::size_t size) {
  TerminalBuffer buffer;
  for (int i = 0; i < appends; ++i) push_terminal_output(buffer, std::string(size, 'x'));
  return buffer;
}

TEST(TerminalBuffer, CapDropsWholeOldestChunks) {
  struct Case {
    int appends;
    std::size_t size;
    std::uint64_t total, first_seq, last_seq;
    std::size_t chunks;
  };
  // 129 pieces of 4096 bytes make 528384, one piece above the cap of 524288, so chunk 1 goes and 2
  // to 129 stay. With pieces of 300000 two already pass the cap, so just the newest is left.
  const Case cases[] = {
      {1, 10, 10, 1, 1, 1},
      {128, 4096, 524288, 1, 128, 128},  // exactly the cap: nothing dropped
      {129, 4096, 524288, 2, 129, 128},
      {200, 4096, 524288, 73, 200, 128},
      {3, 300000, 300000, 3, 3, 1},
  };
  for (const Case& c : cases) {
    const TerminalBuffer buffer = filled(c.appends, c.size);
    EXPECT_EQ(buffer.total_bytes, c.total) << c.appends;
    ASSERT_EQ(buffer.chunks.size(), c.chunks) << c.appends;
    EXPECT_EQ(buffer.chunks.front().seq, c.first_seq) << c.appends;
    EXPECT_EQ(buffer.chunks.back().seq, c.last_seq) << c.appends;
    EXPECT_EQ(buffer.last_seq, c.last_seq) << c.appends;
  }
}

TEST(TerminalBuffer, CountsUtf8BytesAndSurvivesAnOversizedPiece) {
  TerminalBuffer buffer;
  push_terminal_output(buffer, "中");
  EXPECT_EQ(buffer.total_bytes, 3u);
  EXPECT_EQ(buffer.chunks.front().seq, 1u);
  // One byte above the cap, the piece pushes out even itself. It still uses up number 2, so the
  // next piece gets 3 and a reader can tell that something is gone.
  push_terminal_output(buffer, std::string(kTerminalBufferCap + 1, 'y'));
  EXPECT_TRUE(buffer.chunks.empty());
  EXPECT_EQ(buffer.total_bytes, 0u);
  EXPECT_EQ(buffer.last_seq, 2u);
  push_terminal_output(buffer, "next");
  EXPECT_EQ(buffer.chunks.front().seq, 3u);
  EXPECT_EQ(buffer.total_bytes, 4u);
}

TEST(TerminalBuffer, SequenceStopsAtItsLargestValue) {
  TerminalBuffer buffer;
  // The first append reaches the largest value and the second repeats it; wrapping to 0 would
  // place new output before what readers have seen.
  buffer.last_seq = std::numeric_limits<std::uint64_t>::max() - 1;
  push_terminal_output(buffer, "a");
  push_terminal_output(buffer, "b");
  ASSERT_EQ(buffer.chunks.size(), 2u);
  EXPECT_EQ(buffer.chunks[0].seq, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(buffer.chunks[1].seq, std::numeric_limits<std::uint64_t>::max());
}

TEST(TerminalBuffer, CollectsChunksAfterASequenceNumber) {
  const TerminalBuffer buffer = filled(130, 4096);  // holds 3..130
  struct Case {
    std::uint64_t after;
    std::size_t count;
    std::uint64_t first;
  };
  // After 100 come 101 to 130, which is 30 chunks. Asking after 0 or after 2 gives the same, as
  // chunks 1 and 2 were dropped.
  for (const Case& c :
       {Case{0, 128, 3}, Case{2, 128, 3}, Case{100, 30, 101}, Case{129, 1, 130}, Case{130, 0, 0}, Case{5000, 0, 0}}) {
    const auto chunks = collect_chunks_after(buffer, c.after);
    ASSERT_EQ(chunks.size(), c.count) << c.after;
    if (c.count > 0) {
      EXPECT_EQ(chunks.front().seq, c.first) << c.after;
    }
    for (std::size_t i = 1; i < chunks.size(); ++i) EXPECT_EQ(chunks[i].seq, chunks[i - 1].seq + 1);
  }
}

TEST(TerminalBuffer, SnapshotKeepsFieldOrder) {
  EXPECT_EQ(snapshot_json({{1, "a"}, {2, "中"}}, true).dump(),
            R"({"chunks":[{"seq":1,"data":"a"},{"seq":2,"data":"中"}],"exited":true})");
  EXPECT_EQ(snapshot_json({}, false).dump(), R"({"chunks":[],"exited":false})");
}

}  // namespace
