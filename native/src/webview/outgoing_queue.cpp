#include "webview/outgoing_queue.hpp"

#include <cstdio>
#include <exception>
#include <optional>

namespace mireval::webview {

bool OutgoingQueue::can_go(const Lane& lane) const {
  if (lane.items.empty()) return false;
  return !lane.batch_on_its_way || std::holds_alternative<std::function<void()>>(lane.items.front());
}

OutgoingQueue::Wake OutgoingQueue::wake_if_due() {
  if (!wake_ || turn_asked_) return {};
  if (!can_go(lanes_[0]) && !can_go(lanes_[1])) return {};
  turn_asked_ = true;
  return wake_;
}

void OutgoingQueue::set_wake(Wake wake) {
  Wake to_call;
  {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
    to_call = wake_if_due();
  }
  if (to_call) to_call();
}

void OutgoingQueue::deliver(std::int64_t callback, std::string value_json, Stream stream) {
  push(stream, Delivery{callback, std::move(value_json)});
}

void OutgoingQueue::post(std::function<void()> task) { push(Stream::Prompt, std::move(task)); }

void OutgoingQueue::push(Stream stream, Item item) {
  Wake to_call;
  {
    std::lock_guard lock(mutex_);
    lane(stream).items.push_back(std::move(item));
    to_call = wake_if_due();
  }
  // Outside the lock: the wake function takes the main loop's own lock.
  if (to_call) to_call();
}

void OutgoingQueue::batch_done(Stream stream) {
  Wake to_call;
  {
    std::lock_guard lock(mutex_);
    lane(stream).batch_on_its_way = false;
    to_call = wake_if_due();
  }
  if (to_call) to_call();
}

void OutgoingQueue::drain_lane(Stream stream, const Evaluate& evaluate) {
  Lane& own = lane(stream);
  own.batch.clear();
  bool batch_sent = false;
  const auto send_batch = [&] {
    if (own.batch.empty()) return;
    own.batch.push_back(']');
    {
      std::lock_guard lock(mutex_);
      own.batch_on_its_way = true;
    }
    batch_sent = true;
    evaluate(own.batch, [this, stream] { batch_done(stream); });
    own.batch.clear();
  };
  for (;;) {
    std::optional<std::function<void()>> task;
    {
      std::lock_guard lock(mutex_);
      if (own.items.empty()) break;
      if (auto* delivery = std::get_if<Delivery>(&own.items.front())) {
        // One batch per turn, and none while the last is on its way: the deliveries wait, and
        // so do the tasks behind them, until batch_done asks for a turn.
        if (batch_sent || (own.batch_on_its_way && own.batch.empty()) || own.batch.size() >= kBatchCap) break;
        own.batch.append(own.batch.empty() ? "[[" : ",[");
        own.batch.append(std::to_string(delivery->callback));
        own.batch.push_back(',');
        own.batch.append(delivery->value_json);
        own.batch.push_back(']');
      } else {
        task = std::move(std::get<std::function<void()>>(own.items.front()));
      }
      own.items.pop_front();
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
}

void OutgoingQueue::drain_turn(const Evaluate& evaluate) {
  {
    std::lock_guard lock(mutex_);
    turn_asked_ = false;
  }
  // Answers and ordinary events first: they never wait for output.
  drain_lane(Stream::Prompt, evaluate);
  drain_lane(Stream::Bulk, evaluate);
  Wake to_call;
  {
    std::lock_guard lock(mutex_);
    to_call = wake_if_due();
  }
  if (to_call) to_call();
}

}  // namespace mireval::webview
