// The one FIFO of everything that goes from any thread to the page: callback deliveries (event
// payloads, channel messages) and answers to calls. It is drained on the main thread, one
// batch per turn of the main loop, so order is kept across all sources and an emitter never
// waits for the page.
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
  // Asks the main loop for one call of drain_turn; thread-safe.
  using Wake = std::function<void()>;
  // Runs `window.__MIREVAL_INTERNALS__.deliver(batch)` with `batch_json`, a JSON array of
  // [callbackId, value] pairs.
  using Evaluate = std::function<void(const std::string& batch_json)>;

  // Batches stop growing once they pass this size; the rest goes out next turn.
  static constexpr std::size_t kBatchCap = 1 << 20;

  // Until a wake function is set, items wait; setting one wakes the loop for them.
  void set_wake(Wake wake);

  // Queues [callback, value_json] for the page. Never blocks on the page.
  void deliver(std::int64_t callback, std::string value_json);
  // Queues a task for the main thread, in order with the deliveries (the answer of a call).
  void post(std::function<void()> task);

  // Main thread: sends at most one batch of deliveries, running queued tasks in their place
  // in the order; asks for another turn when items remain.
  void drain_turn(const Evaluate& evaluate);

 private:
  struct Delivery {
    std::int64_t callback;
    std::string value_json;
  };
  using Item = std::variant<Delivery, std::function<void()>>;

  void push(Item item);

  std::mutex mutex_;
  std::deque<Item> items_;
  Wake wake_;
  bool wake_pending_ = false;
};

}  // namespace mireval::webview
