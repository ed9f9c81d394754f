#include "commands/terminal/output_flow.hpp"

#include <algorithm>

namespace mireval::terminal {

OutputFlow::OutputFlow() : OutputFlow(Marks{}, Clock::now) {}

OutputFlow::OutputFlow(Marks marks, std::function<Clock::time_point()> now)
    : marks_(marks), now_(std::move(now)), high_mark_(marks.highest) {}

void OutputFlow::clear_counted() {
  unacknowledged_.clear();
  unacknowledged_bytes_ = 0;
  paused_ = false;
  stretch_bytes_ = 0;
  room_.notify_all();
}

void OutputFlow::take_pace(std::uint64_t bytes) {
  stretch_bytes_ += bytes;
  const Clock::time_point now = now_();
  const Clock::duration stretch = now - stretch_began_;
  if (stretch < kPaceStretch) return;
  // What the view drew in the stretch, scaled to the drawing time to keep on its way.
  const auto micros = [](Clock::duration span) {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(span).count());
  };
  const std::uint64_t on_its_way = stretch_bytes_ * micros(kDrawingOnItsWay) / micros(stretch);
  high_mark_ = std::clamp(on_its_way, marks_.lowest, marks_.highest);
  stretch_began_ = now;
  stretch_bytes_ = 0;
}

void OutputFlow::attach(std::uint64_t view) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  holder_ = view;
  high_mark_ = marks_.highest;  // a new view's pace is not known yet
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
  std::uint64_t acknowledged = 0;
  while (!unacknowledged_.empty() && unacknowledged_.front().first <= seq) {
    acknowledged += unacknowledged_.front().second;
    unacknowledged_.pop_front();
  }
  unacknowledged_bytes_ -= acknowledged;
  if (acknowledged > 0) take_pace(acknowledged);
  const std::uint64_t low_mark = high_mark_ > marks_.resume_step ? high_mark_ - marks_.resume_step : 0;
  if (paused_ && unacknowledged_bytes_ <= low_mark) {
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
  // The view had nothing left to draw: its pace is taken from here, not across the idle time.
  if (unacknowledged_.empty()) {
    stretch_began_ = now_();
    stretch_bytes_ = 0;
  }
  unacknowledged_.emplace_back(seq, bytes);
  unacknowledged_bytes_ += bytes;
  if (unacknowledged_bytes_ >= high_mark_) paused_ = true;
}

void OutputFlow::wait_for_room() {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [&] { return !holder_ || !paused_; });
}

std::uint64_t OutputFlow::high_mark() {
  std::lock_guard lock(mutex_);
  return high_mark_;
}

}  // namespace mireval::terminal
