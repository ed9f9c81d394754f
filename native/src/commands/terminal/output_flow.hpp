// Flow control between a session's reader and the view that draws its output. A view that
// attaches itself holds the session: what was sent after that and the view has not yet
// acknowledged (by chunk seq, once its widget has parsed it) is counted in bytes of chunk text;
// at the high mark the reader stops reading (the program then waits as on a slow terminal)
// until the count has come down to the low mark. Without an attached view nothing is held.
// A closed flow (the session was killed or its output ended) holds nothing any more.
//
// The high mark follows the view's pace: what it acknowledged in the last stretch of time
// while it had output to draw, so that what is on its way is about 150 ms of its drawing
// (after Ctrl-C that is what still scrolls by), within a floor and a ceiling.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace mireval::terminal {

class OutputFlow {
 public:
  using Clock = std::chrono::steady_clock;

  // The ceiling: four batches of the page's transport (1 MiB each) on their way, which a view
  // that draws fast needs (under load the way from an acknowledgement to the next batch drawn
  // takes long enough that two cut its drawn rate). The floor: two of the view's writes (512 Ki
  // characters each), one being parsed while the next comes. Chosen with the benchmarks (see
  // docs/benchmarks.md).
  static constexpr std::uint64_t kHighMark = 4 << 20;
  static constexpr std::uint64_t kLowestHighMark = 1 << 20;
  // The reader goes on as soon as a quarter of a megabyte has been acknowledged: a held session
  // then sends in small steps, so output of another session never queues behind a burst of it.
  static constexpr std::uint64_t kResumeStep = 256 << 10;
  // What is on its way, in the view's drawing time, and the stretch over which its pace is
  // taken.
  static constexpr Clock::duration kDrawingOnItsWay = std::chrono::milliseconds(150);
  static constexpr Clock::duration kPaceStretch = std::chrono::milliseconds(100);

  struct Marks {
    std::uint64_t highest = kHighMark;
    std::uint64_t lowest = kLowestHighMark;
    std::uint64_t resume_step = kResumeStep;
  };

  OutputFlow();
  OutputFlow(Marks marks, std::function<Clock::time_point()> now);

  // The view `view` holds the session from now on, in place of any other; what was sent
  // before counts for nothing (the view fetches it from the buffer).
  void attach(std::uint64_t view);
  // Ends the hold of `view`; a view that does not hold the session changes nothing.
  void detach(std::uint64_t view);
  // `view` has parsed every chunk up to `seq`.
  void acknowledge(std::uint64_t view, std::uint64_t seq);
  // Ends any hold (the page that held it went away); a later attach holds again.
  void release();
  // Ends any hold for good and wakes a waiting reader.
  void close();

  // Reader side: chunk `seq` of `bytes` bytes went to the page.
  void sent(std::uint64_t seq, std::size_t bytes);
  // Reader side: returns once the reader may read again (at once when nothing holds it).
  void wait_for_room();

  // The high mark now: the view's pace times kDrawingOnItsWay, within the marks given.
  std::uint64_t high_mark();

 private:
  // Under the lock.
  void clear_counted();
  // Under the lock: `bytes` were acknowledged; once a stretch is over, the mark follows.
  void take_pace(std::uint64_t bytes);

  const Marks marks_;
  const std::function<Clock::time_point()> now_;
  std::mutex mutex_;
  std::condition_variable room_;
  std::optional<std::uint64_t> holder_;
  std::deque<std::pair<std::uint64_t, std::size_t>> unacknowledged_;  // (seq, bytes), oldest first
  std::uint64_t unacknowledged_bytes_ = 0;
  bool paused_ = false;
  bool closed_ = false;
  std::uint64_t high_mark_;
  // The stretch of the pace being taken: from when the view last had output to draw.
  Clock::time_point stretch_began_{};
  std::uint64_t stretch_bytes_ = 0;
};

}  // namespace mireval::terminal
