#include "webview/outgoing_queue.hpp"

#include <cstdio>
#include <exception>
#include <optional>

namespace mireval::webview {

template <typename Append>
void OutgoingQueue::append_and_wake(Append append, bool& wake_pending) {
  Wake to_call;
  {
    std::lock_guard lock(mutex_);
    append();
    if (wake_ && !wake_pending) {
      wake_pending = true;
      to_call = wake_;
    }
  }
  // Outside the lock: the wake function takes the main loop's own lock.
  if (to_call) to_call();
}

void OutgoingQueue::set_wake(Wake wake) {
  Wake to_call;
  {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
    if (wake_ && !items_.empty() && !wake_pending_) {
      wake_pending_ = true;
      to_call = wake_;
    }
    if (wake_ && !out_of_order_.empty() && !out_of_order_wake_pending_) {
      out_of_order_wake_pending_ = true;
      to_call = wake_;
    }
  }
  if (to_call) to_call();
}

void OutgoingQueue::deliver(std::int64_t callback, std::string value_json, std::uint64_t stream) {
  push(Delivery{callback, std::move(value_json), stream});
}

std::size_t OutgoingQueue::withdraw(std::uint64_t stream) {
  if (stream == kNoStream) return 0;
  std::lock_guard lock(mutex_);
  // What is in items_ has not been sent: a batch takes its deliveries out as it is built.
  return std::erase_if(items_, [&](const Item& item) {
    const auto* delivery = std::get_if<Delivery>(&item);
    return delivery != nullptr && delivery->stream == stream;
  });
}

void OutgoingQueue::post(std::function<void()> task) { push(std::move(task)); }

void OutgoingQueue::post_out_of_order(std::function<void()> task) {
  append_and_wake([&] { out_of_order_.push_back(std::move(task)); }, out_of_order_wake_pending_);
}

void OutgoingQueue::run_task(const std::function<void()>& task) {
  try {
    task();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "webview: a queued task failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "webview: a queued task failed\n");
  }
}

void OutgoingQueue::push(Item item) {
  append_and_wake([&] { items_.push_back(std::move(item)); }, wake_pending_);
}

void OutgoingQueue::batch_done() {
  Wake to_call;
  {
    std::lock_guard lock(mutex_);
    batch_on_its_way_ = false;
    // The wake that drain_turn left pending for this moment.
    if (items_.empty()) {
      wake_pending_ = false;
    } else if (wake_) {
      wake_pending_ = true;
      to_call = wake_;
    }
  }
  if (to_call) to_call();
}

void OutgoingQueue::drain_turn(const Evaluate& evaluate) {
  std::vector<std::function<void()>> out_of_order;
  {
    std::lock_guard lock(mutex_);
    out_of_order.swap(out_of_order_);
    out_of_order_wake_pending_ = false;
  }
  for (const auto& task : out_of_order) run_task(task);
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
  for (;;) {
    std::optional<std::function<void()>> task;
    {
      std::lock_guard lock(mutex_);
      if (items_.empty()) {
        wake_pending_ = false;
        break;
      }
      if (auto* delivery = std::get_if<Delivery>(&items_.front())) {
        // One batch per turn, and none while the last is on its way: the deliveries wait, and
        // so do the tasks behind them. The pending wake is batch_done's to give.
        if (batch_sent || (batch_on_its_way_ && batch_.empty()) || batch_.size() >= kBatchCap) break;
        batch_.append(batch_.empty() ? "[[" : ",[");
        batch_.append(std::to_string(delivery->callback));
        batch_.push_back(',');
        batch_.append(delivery->value_json);
        batch_.push_back(']');
      } else {
        task = std::move(std::get<std::function<void()>>(items_.front()));
      }
      items_.pop_front();
    }
    if (task) {
      // What was queued before the task reaches the page before it.
      send_batch();
      run_task(*task);
    }
  }
  send_batch();
}

}  // namespace mireval::webview
