// The hold of an attached view on a session's output: the reader waits at the high mark and
// goes on once the view has acknowledged, nothing lost or reordered; without a view it reads
// freely, and a hold ends at detach, at the end of the page and at kill.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "commands/terminal/terminal_commands.hpp"
#include "commands/terminal/terminal_fakes.hpp"
#include "commands/terminal/terminal_reader.hpp"

namespace {

using namespace mireval;
using namespace mireval::terminal;

// Numbered lines of Latin and Chinese text, `total` bytes in all (a character may fall across
// two reads); endless with `total` 0, until `stop` is set.
class LineReader : public platform::PtyReader {
 public:
  explicit LineReader(std::size_t total, std::shared_ptr<std::atomic<bool>> stop = nullptr)
      : total_(total), stop_(std::move(stop)) {}

  static std::string line(std::size_t n) { return fmt::format("{:08} 终端输出 flood\n", n); }

  std::expected<std::size_t, std::string> read(char* buffer, std::size_t capacity) override {
    if (stop_ && *stop_) return 0;
    std::size_t n = 0;
    while (n < capacity && (total_ == 0 || given_ < total_)) {
      if (at_ == current_.size()) {
        current_ = line(lines_++);
        at_ = 0;
      }
      std::size_t take = std::min({capacity - n, current_.size() - at_, total_ == 0 ? SIZE_MAX : total_ - given_});
      current_.copy(buffer + n, take, at_);
      at_ += take;
      n += take;
      given_ += take;
    }
    *bytes_read += n;
    return n;
  }

  // Outlives the reader, which goes with the reader loop.
  std::shared_ptr<std::atomic<std::uint64_t>> bytes_read = std::make_shared<std::atomic<std::uint64_t>>(0);

 private:
  const std::size_t total_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::size_t given_ = 0;
  std::size_t lines_ = 0;
  std::string current_;
  std::size_t at_ = 0;
};

std::string expected_text(std::size_t total) {
  std::string text;
  for (std::size_t n = 0; text.size() < total; ++n) text += LineReader::line(n);
  text.resize(total);
  return text;
}

// The chunks a view receives, in order, and the exit.
struct ViewInbox {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<TerminalChunk> chunks;
  std::uint64_t received_bytes = 0;
  bool exited = false;

  commands::AppHandle handle() {
    auto on_event = [this](const std::string& name, const nlohmann::ordered_json& payload) {
      std::lock_guard lock(mutex);
      if (name.rfind("terminal-exit-", 0) == 0) {
        exited = true;
      } else {
        chunks.push_back({payload["seq"].get<std::uint64_t>(), payload["data"].get<std::string>()});
        received_bytes += chunks.back().data.size();
      }
      changed.notify_all();
    };
    return commands::AppHandle(on_event);
  }

  // Waits (at most 30 s, against a hang) until `done` holds.
  bool wait(const std::function<bool()>& done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), done);
  }
};

std::shared_ptr<TerminalSession> session_7() {
  return test::fake_session(7, std::make_unique<test::FakeConsole>(), nullptr, std::make_unique<test::FakeWriter>());
}

// What may be read beyond what the view acknowledged: the high mark, plus what the reading and
// sending threads hand over between them (1 MiB) and a few reads and pieces in hand.
constexpr std::uint64_t kReadAheadBound = OutputFlow::kHighMark + (1 << 20) + (64 << 10);

TEST(TerminalFlow, TheReaderHoldsAtTheMarkAndResumesWithNothingLostAcross50MB) {
  constexpr std::size_t kTotal = 50u << 20;
  auto session = session_7();
  session->attach_view(1);
  ViewInbox inbox;
  auto reader = std::make_unique<LineReader>(kTotal);
  const auto bytes_read = reader->bytes_read;
  std::thread loop(terminal_reader_loop, inbox.handle(), std::move(reader), session);

  // A slow view: it acknowledges nothing until the reader must have stopped at the mark, then
  // takes its chunks a few at a time, pausing in between, and acknowledges what it took.
  ASSERT_TRUE(inbox.wait([&] { return inbox.received_bytes >= OutputFlow::kHighMark || inbox.exited; }));
  std::string drawn;
  drawn.reserve(kTotal);
  std::uint64_t next_seq = 1;
  std::uint64_t acknowledged = 0;
  std::uint64_t most_ahead = 0;
  bool ended = false;
  while (!ended) {
    std::deque<TerminalChunk> taken;
    {
      std::unique_lock lock(inbox.mutex);
      ASSERT_TRUE(inbox.changed.wait_for(lock, std::chrono::seconds(30),
                                         [&] { return !inbox.chunks.empty() || inbox.exited; }));
      for (int i = 0; i < 32 && !inbox.chunks.empty(); ++i) {
        taken.push_back(std::move(inbox.chunks.front()));
        inbox.chunks.pop_front();
      }
      ended = inbox.exited && inbox.chunks.empty();
    }
    for (const auto& chunk : taken) {
      ASSERT_EQ(chunk.seq, next_seq++);
      drawn += chunk.data;
    }
    most_ahead = std::max<std::uint64_t>(most_ahead, *bytes_read - acknowledged);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (taken.empty()) continue;
    session->acknowledge_output(1, taken.back().seq);
    acknowledged = drawn.size();
  }
  loop.join();

  EXPECT_TRUE(drawn == expected_text(kTotal)) << "the drawn output differs from what the program wrote";
  EXPECT_GE(most_ahead, OutputFlow::kHighMark) << "the view never fell behind: nothing was held";
  EXPECT_LE(most_ahead, kReadAheadBound);
  // The replay is the buffer's tail of the same output, with the same numbers.
  auto snapshot = session->snapshot(0);
  ASSERT_TRUE(snapshot.has_value());
  const auto& chunks = (*snapshot)["chunks"];
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks.back()["seq"].get<std::uint64_t>(), next_seq - 1);
  std::string tail;
  for (const auto& chunk : chunks) tail += chunk["data"].get<std::string>();
  EXPECT_TRUE(drawn.ends_with(tail));
  EXPECT_TRUE((*snapshot)["exited"].get<bool>());
}

TEST(TerminalFlow, ASessionWithNoListenerIsReadToItsEndAndReplaysExactly) {
  constexpr std::size_t kTotal = 8u << 20;
  auto session = session_7();
  auto reader = std::make_unique<LineReader>(kTotal);
  terminal_reader_loop(commands::AppHandle(), std::move(reader), session);

  auto snapshot = session->snapshot(0);
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_TRUE((*snapshot)["exited"].get<bool>());
  const auto& chunks = (*snapshot)["chunks"];
  ASSERT_FALSE(chunks.empty());
  std::string tail;
  std::uint64_t seq = chunks.front()["seq"].get<std::uint64_t>();
  for (const auto& chunk : chunks) {
    ASSERT_EQ(chunk["seq"].get<std::uint64_t>(), seq++);
    tail += chunk["data"].get<std::string>();
  }
  EXPECT_LE(tail.size(), kTerminalBufferCap);
  EXPECT_GT(tail.size(), kTerminalBufferCap - 4 * 4096);
  EXPECT_TRUE(expected_text(kTotal).ends_with(tail));
  // Every piece of 4,096 bytes got its number, the dropped ones included.
  EXPECT_EQ(seq - 1, kTotal / 4096);
}

// A view that stops acknowledging holds its session; each way of ending the hold lets the
// reader go on to the end of the output.
TEST(TerminalFlow, DetachThePagesEndAndKillEachEndTheHold) {
  struct Case {
    const char* name;
    std::function<void(TerminalState&, TerminalSession&)> end_hold;
    bool output_kept;
  };
  const std::vector<Case> cases = {
      {"detach", [](TerminalState& state, TerminalSession&) { (void)detach_terminal_view(state, 7, 1); }, true},
      {"the page's end", [](TerminalState& state, TerminalSession&) { release_view_holds(state); }, true},
      {"kill", [](TerminalState& state, TerminalSession&) { (void)kill_terminal(state, 7, {}); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalState state;
    auto session = session_7();
    add_session(state, session);
    ASSERT_TRUE(attach_terminal_view(state, 7, 1).has_value());
    ViewInbox inbox;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::thread loop(terminal_reader_loop, inbox.handle(), std::make_unique<LineReader>(0, stop), session);

    // Held: it comes to the mark and stays there, whatever a stranger acknowledges.
    ASSERT_TRUE(inbox.wait([&] { return inbox.received_bytes >= OutputFlow::kHighMark; }));
    (void)ack_terminal_output(state, 7, 99, UINT64_MAX);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
      std::lock_guard lock(inbox.mutex);
      EXPECT_LE(inbox.received_bytes, kReadAheadBound);
    }

    c.end_hold(state, *session);
    // Reading again: the program's output goes on (kept) or is read and dropped (killed).
    if (c.output_kept) {
      ASSERT_TRUE(inbox.wait([&] { return inbox.received_bytes >= 4 * kReadAheadBound; }));
    }
    *stop = true;
    ASSERT_TRUE(inbox.wait([&] { return inbox.exited; }));
    loop.join();
  }
}

// The high mark follows the pace at which the view acknowledges, within its floor and ceiling,
// and the time in which the view had nothing to draw does not count.
TEST(TerminalFlow, TheHighMarkFollowsTheViewsPace) {
  using Clock = OutputFlow::Clock;
  struct Case {
    const char* name;
    std::uint64_t bytes_per_100ms;
    std::uint64_t expected_mark;
  };
  const std::vector<Case> cases = {
      {"a fast view: the ceiling", 8 << 20, OutputFlow::kHighMark},
      {"a slow view: the floor", 64 << 10, OutputFlow::kLowestHighMark},
      {"between: 150 ms of its drawing", 2 << 20, 3 << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clock::time_point now{};
    OutputFlow flow(OutputFlow::Marks{}, [&now] { return now; });
    flow.attach(1);
    EXPECT_EQ(flow.high_mark(), OutputFlow::kHighMark);  // not known yet
    std::uint64_t seq = 0;
    // Idle for a minute between bursts: only the time with output to draw is the view's pace.
    for (int burst = 0; burst < 2; ++burst) {
      now += std::chrono::minutes(1);
      for (int step = 0; step < 10; ++step) {
        flow.sent(++seq, c.bytes_per_100ms);
        now += std::chrono::milliseconds(100);
        flow.acknowledge(1, seq);
      }
      EXPECT_EQ(flow.high_mark(), c.expected_mark);
    }
    // A new view starts again at the ceiling.
    flow.attach(2);
    EXPECT_EQ(flow.high_mark(), OutputFlow::kHighMark);
  }
}

TEST(TerminalFlow, AttachNeedsALiveSessionAndTheOtherCallsIgnoreAGoneOne) {
  TerminalState state;
  EXPECT_EQ(attach_terminal_view(state, 3, 1).error(), "Terminal 3 does not exist");
  EXPECT_TRUE(detach_terminal_view(state, 3, 1).has_value());
  EXPECT_TRUE(ack_terminal_output(state, 3, 1, 10).has_value());
}

}  // namespace
