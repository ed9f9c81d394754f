#include "webview/outgoing_queue.hpp"

#include <cstdio>
#include <exception>
#include <optional>

namespace mireval::webview {

void OutgoingQueue::set_wake(Wake wake) {
  Wake to_call;
  {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
    if (wake_ && !items_.empty() && !wake_pending_) {
      wake_pending_ = true;
      to_call = wake_;
    }
  }
  if (to_call) to_call();
}

void OutgoingQueue::deliver(std::int64_t callback, std::string value_json) {
  push(Delivery{callback, std::move(value_json)});
}

void OutgoingQueue::post(std::function<void()> task) { push(std::move(task)); }

void OutgoingQueue::push(Item item) {
  Wake to_call;
  {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
    if (wake_ && !wake_pending_) {
      wake_pending_ = true;
      to_call = wake_;
    }
  }
  // Outside the lock: the wake function takes the main loop's own lock.
  if (to_call) to_call();
}

void OutgoingQueue::drain_turn(const Evaluate& evaluate) {
  std::string batch;
  bool batch_sent = false;
  const auto send_batch = [&] {
    if (batch.empty()) return;
    batch.push_back(']');
    evaluate(batch);
    batch.clear();
    batch_sent = true;
  };
  for (;;) {
    std::optional<std::function<void()>> task;
    {
      std::lock_guard lock(mutex_);
      if (items_.empty()) {
        wake_pending_ = false;
        break;
      }
      if (auto* delivery = std::get_if<Delivery>(&items_.front())) {
        // One batch per turn: further deliveries wait for the next turn.
        if (batch_sent || batch.size() >= kBatchCap) break;
        batch.append(batch.empty() ? "[[" : ",[");
        batch.append(std::to_string(delivery->callback));
        batch.push_back(',');
        batch.append(delivery->value_json);
        batch.push_back(']');
      } else {
        task = std::move(std::get<std::function<void()>>(items_.front()));
      }
      items_.pop_front();
    }
    if (task) {
      // What was queued before the task reaches the page before it.
      send_batch();
      try {
        (*task)();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "webview: a queued task failed: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "webview: a queued task failed\n");
      }
    }
  }
  send_batch();
  Wake to_call;
  {
    std::lock_guard lock(mutex_);
    if (!items_.empty() && wake_) {
      wake_pending_ = true;
      to_call = wake_;
    }
  }
  if (to_call) to_call();
}

}  // namespace mireval::webview
