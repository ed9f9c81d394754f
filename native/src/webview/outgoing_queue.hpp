// Everything that goes from any thread to the page: callback deliveries (event payloads,
// channel messages) and answers to calls. It is drained on the main thread, one batch per turn
// of the main loop, and an emitter never waits for the page.
//
// Two orders. Prompt items (answers, ordinary events, channel messages) keep one order among
// themselves; bulk deliveries (a terminal session's output and its end) keep one order among
// themselves. A prompt item never waits behind bulk that has not been sent yet: each batch takes
// the prompt deliveries first and fills up with bulk, and an answer runs as soon as the prompt
// deliveries before it are on their way.
//
// One batch at a time is on its way: the next one is sent only once the page has run the
// last. While the page is busy, deliveries gather into the next batch, so a stream of output
// costs the engine a few large batches rather than many small ones, and what waits stays here
// rather than in the engine's message queues.
#pragma once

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
  // [callbackId, value] pairs, and calls `done` afterwards.
  using Evaluate = std::function<void(const std::string& batch_json, BatchDone done)>;

  // Batches stop growing once they pass this size; the rest goes out next turn.
  static constexpr std::size_t kBatchCap = 1 << 20;

  // Until a wake function is set, items wait; setting one wakes the loop for them.
  void set_wake(Wake wake);

  // Queues [callback, value_json] for the page. Never blocks on the page.
  void deliver(std::int64_t callback, std::string value_json, Stream stream = Stream::Prompt);
  // Queues a task for the main thread, in order with the prompt deliveries (the answer of a
  // call).
  void post(std::function<void()> task);

  // Main thread: runs the prompt tasks in their place in the prompt order and sends at most one
  // batch: the prompt deliveries before the next task, or, when no task follows them, all that
  // fit of the prompt deliveries and then of the bulk ones. While the last batch sent is still
  // on its way, only the tasks before the next prompt delivery run (what they answer is already
  // on its way). Asks for another turn when items remain that may go now.
  void drain_turn(const Evaluate& evaluate);

 private:
  struct Delivery {
    std::int64_t callback;
    std::string value_json;
  };
  using Item = std::variant<Delivery, std::function<void()>>;

  void push_prompt(Item item);
  void push_bulk(Delivery delivery);
  void batch_done();
  // Under the lock: whether a turn would do something now.
  bool due() const;
  // Under the lock: the wake to call (outside it) when a turn is due and none is asked for yet.
  Wake wake_if_due();
  // Main thread: appends one delivery to the batch being built.
  void append(const Delivery& delivery);

  std::mutex mutex_;
  std::deque<Item> prompt_;
  std::deque<Delivery> bulk_;
  Wake wake_;
  bool turn_asked_ = false;  // a drain_turn has been asked for and has not begun
  bool batch_on_its_way_ = false;
  // Main thread only: the text of the batch being built, kept between turns so that its
  // memory is reused.
  std::string batch_;
};

}  // namespace mireval::webview
