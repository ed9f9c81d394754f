#include "commands/terminal/output_flow.hpp"

namespace mireval::terminal {

void OutputFlow::clear_counted() {
  unacknowledged_.clear();
  unacknowledged_bytes_ = 0;
  paused_ = false;
  room_.notify_all();
}

void OutputFlow::attach(std::uint64_t view) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  holder_ = view;
  clear_counted();
}

void OutputFlow::detach(std::uint64_t view) {
  std::lock_guard lock(mutex_);
  if (holder_ != view) return;
  holder_.reset();
  clear_counted();
}

void OutputFlow::acknowledge(std::uint64_t view, std::uint64_t seq) {
  std::lock_guard lock(mutex_);
  if (holder_ != view) return;
  while (!unacknowledged_.empty() && unacknowledged_.front().first <= seq) {
    unacknowledged_bytes_ -= unacknowledged_.front().second;
    unacknowledged_.pop_front();
  }
  if (paused_ && unacknowledged_bytes_ <= low_mark_) {
    paused_ = false;
    room_.notify_all();
  }
}

void OutputFlow::release() {
  std::lock_guard lock(mutex_);
  holder_.reset();
  clear_counted();
}

void OutputFlow::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  holder_.reset();
  clear_counted();
}

void OutputFlow::sent(std::uint64_t seq, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  if (!holder_) return;
  unacknowledged_.emplace_back(seq, bytes);
  unacknowledged_bytes_ += bytes;
  if (unacknowledged_bytes_ >= high_mark_) paused_ = true;
}

void OutputFlow::wait_for_room() {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [&] { return !holder_ || !paused_; });
}

std::uint64_t OutputFlow::unacknowledged_bytes() {
  std::lock_guard lock(mutex_);
  return unacknowledged_bytes_;
}

}  // namespace mireval::terminal
