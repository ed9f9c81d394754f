// The one FIFO of everything that goes from any thread to the page: callback deliveries (event
// payloads, channel messages) and answers to calls. It is drained on the main thread, one
// batch per turn of the main loop, so order is kept across all sources and an emitter never
// waits for the page.
//
// One batch at a time is on its way: the next one is sent only once the page has run the
// last. While the page is busy, deliveries gather into the next batch, so a stream of output
// costs the engine a few large batches rather than many small ones, and what waits stays here
// rather than in the engine's message queues.
//
// A delivery may belong to a stream (a number that its sender gives each event): what of a
// stream has not been sent yet can be withdrawn, so that output nobody will draw any more (a killed terminal
// session's) does not hold up the answers behind it.
//
// A task may also be posted out of order (the answer of a call whose answer the page reads
// apart from any event, an acknowledgement's): it runs at the next turn, ahead of what waits,
// so it neither cuts the batch being gathered nor waits for the one on its way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace mireval::webview {

class OutgoingQueue {
 public:
  // Asks the main loop for one call of drain_turn; thread-safe.
  using Wake = std::function<void()>;
  // Called on the main thread once the page has run a batch, or once it never will (the view
  // or its page went away).
  using BatchDone = std::function<void()>;
  // Runs `window.__MIREVAL_INTERNALS__.deliver(batch)` with `batch_json`, a JSON array of
  // [callbackId, value] pairs, and calls `done` afterwards.
  using Evaluate = std::function<void(const std::string& batch_json, BatchDone done)>;

  // Batches stop growing once they pass this size; the rest goes out next turn.
  static constexpr std::size_t kBatchCap = 1 << 20;

  // Until a wake function is set, items wait; setting one wakes the loop for them.
  void set_wake(Wake wake);

  // Queues [callback, value_json] for the page, as part of `stream` unless that is kNoStream.
  // Never blocks on the page.
  static constexpr std::uint64_t kNoStream = 0;
  void deliver(std::int64_t callback, std::string value_json, std::uint64_t stream = kNoStream);
  // Drops the deliveries of `stream` that have not been sent yet; those on their way stay.
  // Returns how many were dropped.
  std::size_t withdraw(std::uint64_t stream);
  // Queues a task for the main thread, in order with the deliveries (the answer of a call).
  void post(std::function<void()> task);
  // Queues a task for the main thread's next turn, ahead of the deliveries and tasks waiting.
  void post_out_of_order(std::function<void()> task);

  // Main thread: runs the tasks posted out of order, then the queued tasks in their place in
  // the order, and sends at most one batch of the deliveries between them; while the last batch
  // sent is still on its way, only the tasks before the next delivery run (what they answer is
  // already on its way). Asks for another turn when items remain that may go now.
  void drain_turn(const Evaluate& evaluate);

 private:
  struct Delivery {
    std::int64_t callback;
    std::string value_json;
    std::uint64_t stream;
  };
  using Item = std::variant<Delivery, std::function<void()>>;

  void push(Item item);
  // Appends under the lock and asks for a turn unless `wake_pending` says one is asked for.
  template <typename Append>
  void append_and_wake(Append append, bool& wake_pending);
  void batch_done();
  // Runs a task, reporting what it throws.
  static void run_task(const std::function<void()>& task);

  std::mutex mutex_;
  std::deque<Item> items_;
  std::vector<std::function<void()>> out_of_order_;
  Wake wake_;
  bool wake_pending_ = false;
  // A wake asked for the tasks out of order, apart from wake_pending_: that one may be held
  // for the batch on its way, which these do not wait for.
  bool out_of_order_wake_pending_ = false;
  bool batch_on_its_way_ = false;
  // Main thread only: the text of the batch being built, kept between turns so that its
  // memory is reused.
  std::string batch_;
};

}  // namespace mireval::webview
