// Flow control between a session's reader and the view that draws its output. A view that
// attaches itself holds the session: what was sent after that and the view has not yet
// acknowledged (by chunk seq, once its widget has parsed it) is counted in bytes of chunk text;
// at the high mark the reader stops reading (the program then waits as on a slow terminal)
// until the count has come down to the low mark. Without an attached view nothing is held.
// A closed flow (the session was killed or its output ended) holds nothing any more.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace mireval::terminal {

class OutputFlow {
 public:
  // Four batches of the page's transport (1 MiB each) in flight: under load the way from an
  // acknowledgement to the next batch drawn takes long enough that two cut the drawn rate. The
  // reader goes on as soon as a quarter of a megabyte has been acknowledged: a held session then
  // sends in small steps, so output of another session never queues behind a burst of it (a
  // hidden view acknowledges a slice a frame). Chosen with the benchmarks (see README).
  static constexpr std::uint64_t kHighMark = 4 << 20;
  static constexpr std::uint64_t kLowMark = kHighMark - (256 << 10);

  explicit OutputFlow(std::uint64_t high_mark = kHighMark, std::uint64_t low_mark = kLowMark)
      : high_mark_(high_mark), low_mark_(low_mark) {}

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

  std::uint64_t unacknowledged_bytes();

 private:
  // Under the lock.
  void clear_counted();

  const std::uint64_t high_mark_;
  const std::uint64_t low_mark_;
  std::mutex mutex_;
  std::condition_variable room_;
  std::optional<std::uint64_t> holder_;
  std::deque<std::pair<std::uint64_t, std::size_t>> unacknowledged_;  // (seq, bytes), oldest first
  std::uint64_t unacknowledged_bytes_ = 0;
  bool paused_ = false;
  bool closed_ = false;
};

}  // namespace mireval::terminal
