#include "commands/terminal/terminal_session.hpp"

#include <fmt/format.h>

#include <chrono>
#include <limits>
#include <utility>

namespace mireval::terminal {
namespace {

constexpr auto kFirstCommandDelay = std::chrono::milliseconds(200);

}  // namespace

std::string terminal_state_lock_error(std::string_view detail) { return fmt::format("Failed to lock terminal state: {}", detail); }
std::string terminal_buffers_lock_error(std::string_view detail) { return fmt::format("Failed to lock terminal buffers: {}", detail); }
std::string terminal_writer_lock_error(std::string_view detail) { return fmt::format("Failed to lock terminal writer: {}", detail); }
std::string terminal_process_lock_error(std::string_view detail) { return fmt::format("Failed to lock terminal process: {}", detail); }
std::string terminal_missing_error(std::uint64_t id) { return fmt::format("Terminal {} does not exist", id); }

TerminalSession::TerminalSession(std::uint64_t id, std::unique_ptr<platform::PseudoConsole> console,
                                 std::unique_ptr<platform::PtyChild> child, std::shared_ptr<TerminalInput> input)
    : id_(id), parts_(Parts{std::move(console), std::move(child), {}, false}), input_(std::move(input)) {}

TerminalSession::~TerminalSession() { input_->close(); }

void TerminalSession::write(std::string data, Written written) {
  TerminalInput::Write write{std::move(data), kInputPieceSize, {}, [written](std::expected<void, std::string> done) {
                               if (!done) done = std::unexpected(fmt::format("Failed to write terminal data: {}", done.error()));
                               written(std::move(done));
                             }};
  // Queued under the lock: a session that ends or is killed closes its input only after that.
  auto queued = parts_.with([&](Parts& parts) { return parts.console != nullptr && input_->submit(std::move(write)); });
  if (!queued) return written(std::unexpected(terminal_writer_lock_error(queued.error())));
  if (!*queued) written(std::unexpected(terminal_missing_error(id_)));
}

void TerminalSession::type_first_command(const std::string& text, std::function<void()> typed) {
  TerminalInput::Write write{text + "\r", std::numeric_limits<std::size_t>::max(), kFirstCommandDelay,
                             [typed](std::expected<void, std::string>) { typed(); }};
  if (!input_->submit(std::move(write))) typed();
}

std::expected<void, std::string> TerminalSession::resize(platform::PtySize size) {
  std::shared_ptr<platform::PseudoConsole> console;
  auto found = parts_.with([&](Parts& parts) { console = parts.console; });
  if (!found) return std::unexpected(terminal_state_lock_error(found.error()));
  if (!console) return std::unexpected(terminal_missing_error(id_));
  if (auto resized = console->resize(size); !resized) {
    return std::unexpected(fmt::format("Failed to resize terminal: {}", resized.error()));
  }
  return {};
}

std::expected<void, std::string> TerminalSession::kill() {
  std::shared_ptr<platform::PseudoConsole> console;
  std::unique_ptr<platform::PtyChild> child;
  auto taken = parts_.with([&](Parts& parts) {
    parts.removed = true;
    parts.buffer = TerminalBuffer{};
    console = std::move(parts.console);
    child = std::move(parts.child);
  });
  if (child) (void)child->kill();
  child.reset();
  console.reset();  // closes the console, unless the reader still releases it
  input_->close();
  if (!taken) return std::unexpected(terminal_process_lock_error(taken.error()));
  return {};
}

std::expected<bool, std::string> TerminalSession::has_exited() {
  auto exited = parts_.with([&](Parts& parts) -> std::expected<bool, std::string> {
    if (parts.removed) return std::unexpected(terminal_missing_error(id_));
    return parts.buffer.exited;
  });
  if (!exited) return std::unexpected(terminal_buffers_lock_error(exited.error()));
  return *exited;
}

std::expected<nlohmann::ordered_json, std::string> TerminalSession::snapshot(std::uint64_t after_seq) {
  std::vector<TerminalChunk> chunks;
  auto exited = parts_.with([&](Parts& parts) -> std::expected<bool, std::string> {
    if (parts.removed) return std::unexpected(terminal_missing_error(id_));
    chunks = collect_chunks_after(parts.buffer, after_seq);
    return parts.buffer.exited;
  });
  if (!exited) return std::unexpected(terminal_buffers_lock_error(exited.error()));
  if (!*exited) return std::unexpected(exited->error());
  return snapshot_json(chunks, **exited);
}

void TerminalSession::add_output(std::string text, const ChunkSender& send) {
  (void)parts_.with([&](Parts& parts) {
    if (parts.removed) return;
    push_terminal_output(parts.buffer, std::move(text));
    if (!parts.buffer.chunks.empty()) send(parts.buffer.chunks.back());  // empty: a piece above the cap
  });
}

void TerminalSession::end_output() {
  std::shared_ptr<platform::PseudoConsole> console;
  std::unique_ptr<platform::PtyChild> child;
  (void)parts_.with([&](Parts& parts) {
    parts.buffer.exited = true;
    console = std::move(parts.console);
    child = std::move(parts.child);
  });
  input_->close();
}

}  // namespace mireval::terminal
