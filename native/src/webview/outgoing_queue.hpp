// Everything that goes from any thread to the page: callback deliveries (event payloads,
// channel messages) and answers to calls. It is drained on the main thread, one batch per
// stream and turn of the main loop, and an emitter never waits for the page.
//
// Two streams, each in its own order: the prompt stream (answers, ordinary events, channel
// messages) and the bulk stream (terminal output and the end of a session's output). One batch
// of each stream is on its way at a time: the next one is sent only once the page has run the
// last. While the page is busy, deliveries gather into the next batch, so a stream of output
// costs the engine a few large batches rather than many small ones, and what waits stays here
// rather than in the engine's message queues. Since the streams wait for their own batches
// only, an answer never queues behind megabytes of output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <variant>

namespace mireval::webview {

class OutgoingQueue {
 public:
  enum class Stream { Prompt, Bulk };

  // Asks the main loop for one call of drain_turn; thread-safe.
  using Wake = std::function<void()>;
  // Called on the main thread once the page has run a batch, or once it never will (the view
  // or its page went away).
  using BatchDone = std::function<void()>;
  // Runs `window.__MIREVAL_INTERNALS__.deliver(batch)` with `batch_json`, a JSON array of
  // [callbackId, value] pairs, and calls `done` afterwards. Up to two batches (one of each
  // stream) may be on their way at once.
  using Evaluate = std::function<void(const std::string& batch_json, BatchDone done)>;

  // Batches stop growing once they pass this size; the rest goes out next turn.
  static constexpr std::size_t kBatchCap = 1 << 20;

  // Until a wake function is set, items wait; setting one wakes the loop for them.
  void set_wake(Wake wake);

  // Queues [callback, value_json] for the page on `stream`. Never blocks on the page.
  void deliver(std::int64_t callback, std::string value_json, Stream stream = Stream::Prompt);
  // Queues a task for the main thread, in order with the prompt stream's deliveries (the
  // answer of a call).
  void post(std::function<void()> task);

  // Main thread: runs the queued tasks in their place in the prompt stream and sends at most
  // one batch of its deliveries between them (while its last batch is still on its way, only
  // the tasks before its next delivery run: what they answer is already on its way); then at
  // most one batch of the bulk stream, unless its last one is still on its way. Asks for
  // another turn when items remain that may go now.
  void drain_turn(const Evaluate& evaluate);

 private:
  struct Delivery {
    std::int64_t callback;
    std::string value_json;
  };
  using Item = std::variant<Delivery, std::function<void()>>;

  struct Lane {
    std::deque<Item> items;
    bool batch_on_its_way = false;
    // Main thread only: the text of the batch being built, kept between turns so that its
    // memory is reused.
    std::string batch;
  };

  void push(Stream stream, Item item);
  void batch_done(Stream stream);
  void drain_lane(Stream stream, const Evaluate& evaluate);
  Lane& lane(Stream stream) { return lanes_[static_cast<std::size_t>(stream)]; }
  // Under the lock: whether the lane has an item that a turn would handle now.
  bool can_go(const Lane& lane) const;
  // Under the lock: takes the wake to call (outside it) when a turn is due and none is asked for.
  Wake wake_if_due();

  std::mutex mutex_;
  std::array<Lane, 2> lanes_;
  Wake wake_;
  bool turn_asked_ = false;  // a drain_turn has been asked for and has not begun
};

}  // namespace mireval::webview
