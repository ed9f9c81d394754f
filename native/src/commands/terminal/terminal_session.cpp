/*
 * Guards one session's state and buffer with a single mutex, while slow work runs on what was
 * moved or copied out from under it. Typed data goes through the input queue, and output arrives
 * through add_output, which stores it, sends it and counts it for the flow. Both ways of stopping,
 * kill and end_output, pass through move_to, so whichever comes first receives the console and the
 * program, and the other finds them null.
 */
#include "commands/terminal/terminal_session.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstddef>
#include <limits>
#include <utility>

namespace mireval::terminal {
namespace {

// 10,000 bytes go out as pieces of 4,096, 4,096 and 1,808.
constexpr std::size_t kInputPieceSize = 4096;

constexpr auto kFirstCommandDelay = std::chrono::milliseconds(200);

}  // namespace

std::string terminal_missing_error(std::uint64_t id) { return fmt::format("Terminal {} does not exist", id); }

TerminalSession::TerminalSession(std::uint64_t id, std::unique_ptr<platform::PseudoConsole> console,
                                 std::unique_ptr<platform::PtyChild> child, std::shared_ptr<TerminalInput> input)
    : id_(id), parts_{State::Running, std::move(console), std::move(child), {}}, input_(std::move(input)) {}

// The input thread holds its own reference to the input, so it would wait for writes forever if
// nothing closed it.
TerminalSession::~TerminalSession() { input_->close(); }

void TerminalSession::write(std::string data, Written written) {
  TerminalInput::Write write{std::move(data), kInputPieceSize, {}, [written](std::expected<void, std::string> done) {
                               if (!done)
                                 done = std::unexpected(fmt::format("Failed to write terminal data: {}", done.error()));
                               written(std::move(done));
                             }};
  bool queued = false;
  {
    // Queued under the lock: a session that ends or is killed closes its input only after that.
    std::lock_guard lock(mutex_);
    queued = parts_.state == State::Running && input_->submit(std::move(write));
  }
  // Answered after the lock is released, so the callback may use this session again without
  // deadlocking on mutex_.
  if (!queued) written(std::unexpected(terminal_missing_error(id_)));
}

void TerminalSession::type_first_command(const std::string& text, std::function<void()> typed) {
  // The largest piece size makes the text and its carriage return one piece; the delay is waited
  // on the input thread, not here.
  TerminalInput::Write write{text + "\r", std::numeric_limits<std::size_t>::max(), kFirstCommandDelay,
                             [typed](std::expected<void, std::string>) { typed(); }};
  if (!input_->submit(std::move(write))) typed();
}

std::expected<void, std::string> TerminalSession::resize(platform::PtySize size) {
  std::shared_ptr<platform::PseudoConsole> console;
  {
    std::lock_guard lock(mutex_);
    if (parts_.state != State::Running) return std::unexpected(terminal_missing_error(id_));
    // The copy keeps the console alive through the resize, even if kill or end_output gives up the
    // session's own reference meanwhile.
    console = parts_.console;
  }
  if (auto resized = console->resize(size); !resized) {
    return std::unexpected(fmt::format("Failed to resize terminal: {}", resized.error()));
  }
  return {};
}

TerminalSession::Released TerminalSession::move_to(State next) {
  const State now = parts_.state;
  if (now == State::Removed || next == now || next == State::Running) return {};
  parts_.state = next;
  if (next == State::Removed) parts_.buffer = TerminalBuffer{};
  // Moving leaves both members null, so removing an ended session drops its buffer but has nothing
  // more to release.
  return {std::move(parts_.console), std::move(parts_.child)};
}

void TerminalSession::kill() {
  Released released;
  {
    std::lock_guard lock(mutex_);
    released = move_to(State::Removed);
  }
  // Null when the session had already stopped running.
  if (released.child) (void)released.child->kill();
  released.child.reset();
  // A reader held for its view reads again first: closing a console may wait while its output
  // is not read.
  flow_.close();
  released.console.reset();  // closes the console, unless the reader still releases it
  input_->close();
}

std::expected<bool, std::string> TerminalSession::has_exited() {
  std::lock_guard lock(mutex_);
  if (parts_.state == State::Removed) return std::unexpected(terminal_missing_error(id_));
  return parts_.state == State::Ended;
}

std::expected<nlohmann::ordered_json, std::string> TerminalSession::snapshot(std::uint64_t after_seq) {
  std::vector<TerminalChunk> chunks;
  bool exited = false;
  {
    std::lock_guard lock(mutex_);
    if (parts_.state == State::Removed) return std::unexpected(terminal_missing_error(id_));
    chunks = collect_chunks_after(parts_.buffer, after_seq);
    exited = parts_.state == State::Ended;
  }
  // Builds the JSON from the collected chunks after unlocking, so a large snapshot does not hold
  // up add_output.
  return snapshot_json(chunks, exited);
}

void TerminalSession::add_output(std::string text, const ChunkSender& send) {
  std::lock_guard lock(mutex_);
  if (parts_.state == State::Removed) return;
  push_terminal_output(parts_.buffer, std::move(text));
  if (parts_.buffer.chunks.empty()) return;  // a piece above the cap
  const TerminalChunk& chunk = parts_.buffer.chunks.back();
  send(chunk);
  // Counted under the same lock as the send, so the flow sees sequence numbers in buffer order.
  flow_.sent(chunk.seq, chunk.data.size());
}

void TerminalSession::end_output() {
  Released released;  // released last, after the reader's view and the input have let go
  {
    std::lock_guard lock(mutex_);
    released = move_to(State::Ended);
  }
  flow_.close();
  input_->close();
}

}  // namespace mireval::terminal
