#include "webview/outgoing_queue.hpp"

#include <cstdio>
#include <exception>
#include <optional>

namespace mireval::webview {

bool OutgoingQueue::due() const {
  if (!prompt_.empty() && std::holds_alternative<std::function<void()>>(prompt_.front())) return true;
  if (batch_on_its_way_) return false;
  return !prompt_.empty() || !bulk_.empty();
}

OutgoingQueue::Wake OutgoingQueue::wake_if_due() {
  if (!wake_ || turn_asked_ || !due()) return {};
  turn_asked_ = true;
  return wake_;
}

void OutgoingQueue::set_wake(Wake wake) {
  Wake to_call;
  {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
    turn_asked_ = false;
    to_call = wake_if_due();
  }
  if (to_call) to_call();
}

void OutgoingQueue::deliver(std::int64_t callback, std::string value_json, Stream stream) {
  Delivery delivery{callback, std::move(value_json)};
  if (stream == Stream::Bulk) return push_bulk(std::move(delivery));
  push_prompt(std::move(delivery));
}

void OutgoingQueue::post(std::function<void()> task) { push_prompt(std::move(task)); }

void OutgoingQueue::push_prompt(Item item) {
  Wake to_call;
  {
    std::lock_guard lock(mutex_);
    prompt_.push_back(std::move(item));
    to_call = wake_if_due();
  }
  // Outside the lock: the wake function takes the main loop's own lock.
  if (to_call) to_call();
}

void OutgoingQueue::push_bulk(Delivery delivery) {
  Wake to_call;
  {
    std::lock_guard lock(mutex_);
    bulk_.push_back(std::move(delivery));
    to_call = wake_if_due();
  }
  if (to_call) to_call();
}

void OutgoingQueue::batch_done() {
  Wake to_call;
  {
    std::lock_guard lock(mutex_);
    batch_on_its_way_ = false;
    to_call = wake_if_due();
  }
  if (to_call) to_call();
}

void OutgoingQueue::append(const Delivery& delivery) {
  batch_.append(batch_.empty() ? "[[" : ",[");
  batch_.append(std::to_string(delivery.callback));
  batch_.push_back(',');
  batch_.append(delivery.value_json);
  batch_.push_back(']');
}

void OutgoingQueue::drain_turn(const Evaluate& evaluate) {
  {
    std::lock_guard lock(mutex_);
    turn_asked_ = false;
  }
  batch_.clear();
  bool batch_sent = false;
  const auto send_batch = [&] {
    if (batch_.empty()) return;
    batch_.push_back(']');
    {
      std::lock_guard lock(mutex_);
      batch_on_its_way_ = true;
    }
    batch_sent = true;
    evaluate(batch_, [this] { batch_done(); });
    batch_.clear();
  };
  // Under the lock: one batch per turn, and none while the last is on its way.
  const auto room_in_batch = [&] { return !batch_sent && !batch_on_its_way_ && batch_.size() < kBatchCap; };

  for (;;) {
    std::optional<std::function<void()>> task;
    {
      std::lock_guard lock(mutex_);
      if (prompt_.empty()) break;
      if (auto* delivery = std::get_if<Delivery>(&prompt_.front())) {
        // The delivery waits, and so do the tasks behind it, until a batch may go.
        if (!room_in_batch()) break;
        append(*delivery);
      } else {
        task = std::move(std::get<std::function<void()>>(prompt_.front()));
      }
      prompt_.pop_front();
    }
    if (task) {
      // What was queued before the task reaches the page before it; bulk is not added in
      // front of an answer.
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
  // Bulk fills the rest of the batch, in its own order.
  for (;;) {
    std::lock_guard lock(mutex_);
    if (bulk_.empty() || !room_in_batch()) break;
    append(bulk_.front());
    bulk_.pop_front();
  }
  send_batch();

  Wake to_call;
  {
    std::lock_guard lock(mutex_);
    to_call = wake_if_due();
  }
  if (to_call) to_call();
}

}  // namespace mireval::webview
