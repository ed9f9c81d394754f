#include "commands/terminal/terminal_reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "base/text.hpp"

namespace mireval::terminal {
namespace {

constexpr std::size_t kReadBufferSize = 8192;
constexpr std::size_t kOutputPieceSize = 4096;

void emit_ignoring_failure(const commands::AppHandle& app, const std::string& event,
                           const nlohmann::ordered_json& payload) {
  try {
    app.emit(event, payload);
  } catch (...) {
    // A failure to send loses this event only.
  }
}

// Stores one decoded piece and sends it; dropped when the session was killed.
void deliver(const commands::AppHandle& app, TerminalSession& session, const std::string& event, std::string text) {
  if (text.empty()) return;
  session.add_output(std::move(text),
                     [&](const TerminalChunk& chunk) { emit_ignoring_failure(app, event, chunk_json(chunk)); });
}

// What one thread has read from the console and the other has yet to decode and send, each
// read as it came. Bounded: while the sending side is behind by this much, the reading side
// waits, so the program's writes block as they would on a console nobody reads.
class ReadPieces {
 public:
  static constexpr std::size_t kCapacity = 1 << 20;

  void put(std::string bytes) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_bytes_ < kCapacity || closed_; });
    if (closed_) return;
    waiting_bytes_ += bytes.size();
    pieces_.push_back(std::move(bytes));
    changed_.notify_all();
  }

  // The next piece; nothing once the pieces are closed and all taken.
  std::optional<std::string> take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !pieces_.empty() || closed_; });
    if (pieces_.empty()) return std::nullopt;
    std::string bytes = std::move(pieces_.front());
    pieces_.pop_front();
    waiting_bytes_ -= bytes.size();
    changed_.notify_all();
    return bytes;
  }

  // No more pieces come: the sending side ends after the last, a reading side stops waiting.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> pieces_;
  std::size_t waiting_bytes_ = 0;
  bool closed_ = false;
};

void decode_and_send(const commands::AppHandle& app, TerminalSession& session, ReadPieces& pieces) {
  const std::string event = terminal_output_event(session.id());
  base::Utf8StreamDecoder decoder;
  while (auto bytes = pieces.take()) {
    for (std::size_t at = 0; at < bytes->size(); at += kOutputPieceSize) {
      deliver(app, session, event, decoder.feed(std::string_view(*bytes).substr(at, kOutputPieceSize)));
    }
  }
  deliver(app, session, event, decoder.finish());
}

// Reading and sending run on two threads, so the console is read again while the last read is
// still being decoded and sent: a console holds only a few kilobytes, and a reader that is busy
// between its reads holds the program up.
void read_until_end(const commands::AppHandle& app, platform::PtyReader& reader, TerminalSession& session) {
  ReadPieces pieces;
  std::thread sender([&] {
    try {
      decode_and_send(app, session, pieces);
    } catch (...) {
      // The output is lost from here; the reading goes on, so the program is not held up.
    }
    try {
      pieces.close();
    } catch (...) {
    }
  });
  // Whatever ends the reading, the sender gets what was read and is waited for.
  struct Joined {
    ReadPieces& pieces;
    std::thread& sender;
    ~Joined() {
      pieces.close();
      sender.join();
    }
  } joined{pieces, sender};
  for (;;) {
    session.wait_for_room();
    std::string buffer(kReadBufferSize, '\0');
    auto read = reader.read(buffer.data(), buffer.size());
    if (!read || *read == 0) break;
    buffer.resize(std::min(*read, buffer.size()));
    pieces.put(std::move(buffer));
  }
}

}  // namespace

std::string terminal_output_event(std::uint64_t id) { return fmt::format("terminal-output-{}", id); }
std::string terminal_exit_event(std::uint64_t id) { return fmt::format("terminal-exit-{}", id); }

void terminal_reader_loop(commands::AppHandle app, std::unique_ptr<platform::PtyReader> reader,
                          std::shared_ptr<TerminalSession> session) {
  try {
    read_until_end(app, *reader, *session);
  } catch (...) {
    // Whatever failed, the session's output has ended for us.
  }
  try {
    session->end_output();
  } catch (...) {
    // The exit is still announced.
  }
  try {
    emit_ignoring_failure(app, terminal_exit_event(session->id()), nullptr);
  } catch (...) {
  }
  reader.reset();
}

}  // namespace mireval::terminal
