// The input of one terminal session, written by a thread of its own: writes keep the order in
// which they came, and a program that stops reading holds up nothing but its own session's
// input. Each write is answered once its bytes are written or have failed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/pty.hpp"

namespace mireval::terminal {

class TerminalInput : public std::enable_shared_from_this<TerminalInput> {
 public:
  // Called on the input thread with the outcome: the first failure of a write or a flush.
  using Written = std::function<void(std::expected<void, std::string>)>;

  struct Write {
    std::string bytes;
    std::size_t piece_size;              // each piece is written, then flushed
    std::chrono::milliseconds delay{0};  // waited before the first piece (cut short by close)
    Written written;
  };

  // Starts the input thread, which owns the writer from then on. Fails when it cannot start.
  static std::expected<std::shared_ptr<TerminalInput>, std::string> start(std::unique_ptr<platform::PtyWriter> writer);

  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  // Queues a write. False once closed: `write` is then left as it was, unanswered.
  bool submit(Write&& write);
  // No further writes: the thread answers those queued (a write to a console that has ended
  // fails at once) and ends.
  void close();

 private:
  explicit TerminalInput(std::unique_ptr<platform::PtyWriter> writer) : writer_(std::move(writer)) {}
  void run();
  void write_out(Write write);

  std::unique_ptr<platform::PtyWriter> writer_;  // used by the input thread alone
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Write> queue_;
  bool closed_ = false;
};

}  // namespace mireval::terminal
