#include "commands/terminal/terminal_input.hpp"

#include <algorithm>
#include <string_view>
#include <thread>

namespace mireval::terminal {
namespace {

std::expected<void, std::string> write_in_pieces(platform::PtyWriter& writer, std::string_view bytes,
                                                 std::size_t piece_size) {
  for (std::size_t pos = 0; pos < bytes.size(); pos += piece_size) {
    auto done = writer.write_all(bytes.substr(pos, piece_size));
    if (done) done = writer.flush();
    if (!done) return done;
  }
  return {};
}

}  // namespace

std::expected<std::shared_ptr<TerminalInput>, std::string> TerminalInput::start(
    std::unique_ptr<platform::PtyWriter> writer) {
  std::shared_ptr<TerminalInput> input(new TerminalInput(std::move(writer)));
  try {
    // The thread keeps the input alive until it has answered everything queued before close.
    std::thread([input] {
      try {
        input->run();
      } catch (...) {
        // Nothing more is written for this session.
      }
    }).detach();
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  return input;
}

bool TerminalInput::submit(Write&& write) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    queue_.push_back(std::move(write));
  }
  changed_.notify_all();
  return true;
}

void TerminalInput::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

// Without the lock: what the answer does, and the release of the write, is no business of it.
void TerminalInput::write_out(Write write) {
  try {
    const std::size_t piece = std::max<std::size_t>(write.piece_size, 1);
    write.written(write_in_pieces(*writer_, write.bytes, piece));
  } catch (...) {
    // A failed answer loses that answer only; the writes after it still go out.
  }
}

void TerminalInput::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [&] { return closed_ || !queue_.empty(); });
    if (queue_.empty()) break;  // closed, all answered
    Write write = std::move(queue_.front());
    queue_.pop_front();
    if (write.delay.count() > 0) changed_.wait_for(lock, write.delay, [&] { return closed_; });
    lock.unlock();
    write_out(std::move(write));
    lock.lock();
  }
  lock.unlock();
  writer_.reset();
}

}  // namespace mireval::terminal
