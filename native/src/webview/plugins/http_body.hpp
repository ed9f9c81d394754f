// The body of one response of the HTTP plug-in as the page reads it: the transfer's thread
// writes pieces in, the page takes them out, one read at a time. The writer waits while much is
// unread, so a large body never piles up in memory; cancelling wakes both sides.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "webview/resources.hpp"

namespace mireval::webview {

class HttpBody : public Resource {
 public:
  // What one read hands back: bytes and whether the body ended with them, or the failure.
  struct Piece {
    std::string bytes;
    bool done = false;
    std::optional<std::string> error;
  };
  using Reader = std::function<void(Piece)>;

  static constexpr std::size_t kMaxUnread = 4 << 20;
  static constexpr std::size_t kMaxPiece = 256 << 10;

  explicit HttpBody(std::shared_ptr<std::atomic<bool>> cancelled) : cancelled_(std::move(cancelled)) {}

  // Transfer side. `write` waits while too much is unread; false once the body was cancelled.
  bool write(std::string_view bytes);
  void finish();
  void fail(std::string message);

  // Page side: `reader` gets the next piece now, or as soon as there is one. False when a
  // read is already waiting (the page reads one piece at a time).
  bool read(Reader reader);
  // Stops the transfer; a waiting read ends with an error.
  void cancel();

 private:
  // With the lock held: the piece for a read, if one can be given now.
  std::optional<Piece> take_locked();
  void answer_waiting_reader(std::unique_lock<std::mutex>& lock);

  std::shared_ptr<std::atomic<bool>> cancelled_;
  std::mutex mutex_;
  std::condition_variable room_;
  std::string unread_;
  bool finished_ = false;
  std::optional<std::string> error_;
  Reader waiting_;
};

}  // namespace mireval::webview
