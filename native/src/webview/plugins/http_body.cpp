#include "webview/plugins/http_body.hpp"

#include <chrono>

namespace mireval::webview {

bool HttpBody::write(std::string_view bytes) {
  std::unique_lock lock(mutex_);
  // The flag may also be set by the request's own cancel, which does not wake this wait.
  while (unread_.size() >= kMaxUnread && !*cancelled_) room_.wait_for(lock, std::chrono::milliseconds(200));
  if (*cancelled_) return false;
  unread_.append(bytes);
  answer_waiting_reader(lock);
  return true;
}

void HttpBody::finish() {
  std::unique_lock lock(mutex_);
  finished_ = true;
  answer_waiting_reader(lock);
}

void HttpBody::fail(std::string message) {
  std::unique_lock lock(mutex_);
  error_ = std::move(message);
  answer_waiting_reader(lock);
}

bool HttpBody::read(Reader reader) {
  std::unique_lock lock(mutex_);
  if (waiting_) return false;
  waiting_ = std::move(reader);
  answer_waiting_reader(lock);
  return true;
}

void HttpBody::cancel() {
  std::unique_lock lock(mutex_);
  *cancelled_ = true;
  if (!finished_ && !error_) error_ = "the response body was cancelled";
  unread_.clear();
  room_.notify_all();
  answer_waiting_reader(lock);
}

std::optional<HttpBody::Piece> HttpBody::take_locked() {
  if (!unread_.empty()) {
    Piece piece;
    const std::size_t size = std::min(unread_.size(), kMaxPiece);
    piece.bytes = unread_.substr(0, size);
    unread_.erase(0, size);
    piece.done = unread_.empty() && finished_;
    room_.notify_all();
    return piece;
  }
  if (error_) return Piece{{}, false, error_};
  if (finished_) return Piece{{}, true, std::nullopt};
  return std::nullopt;
}

void HttpBody::answer_waiting_reader(std::unique_lock<std::mutex>& lock) {
  if (!waiting_) return;
  auto piece = take_locked();
  if (!piece) return;
  Reader reader = std::move(waiting_);
  waiting_ = nullptr;
  // Answered without the lock: the reader queues the answer and may close this body.
  lock.unlock();
  reader(std::move(*piece));
  lock.lock();
}

}  // namespace mireval::webview
