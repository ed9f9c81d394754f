#include "commands/terminal/terminal_reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/text.hpp"

namespace mireval::terminal {
namespace {

constexpr std::size_t kReadBufferSize = 8192;
constexpr std::size_t kOutputPieceSize = 4096;

void emit_ignoring_failure(const commands::AppHandle& app, const std::string& event, const nlohmann::ordered_json& payload) {
  try {
    app.emit(event, payload);
  } catch (...) {
    // A failure to send loses this event only.
  }
}

// Stores one decoded piece and sends it; dropped when the session was killed.
void deliver(const commands::AppHandle& app, TerminalSession& session, const std::string& event, std::string text) {
  if (text.empty()) return;
  session.add_output(std::move(text), [&](const TerminalChunk& chunk) { emit_ignoring_failure(app, event, chunk_json(chunk)); });
}

void read_until_end(const commands::AppHandle& app, platform::PtyReader& reader, TerminalSession& session) {
  const std::string event = fmt::format("terminal-output-{}", session.id());
  std::array<char, kReadBufferSize> buffer;
  std::size_t begin = 0;
  std::size_t end = 0;
  base::Utf8StreamDecoder decoder;
  while (true) {
    if (begin == end) {
      auto read = reader.read(buffer.data(), buffer.size());
      if (!read || *read == 0) break;
      begin = 0;
      end = std::min(*read, buffer.size());
    }
    const std::size_t length = std::min(end - begin, kOutputPieceSize);
    std::string text = decoder.feed(std::string_view(buffer.data() + begin, length));
    begin += length;
    deliver(app, session, event, std::move(text));
  }
  deliver(app, session, event, decoder.finish());
}

}  // namespace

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
    emit_ignoring_failure(app, fmt::format("terminal-exit-{}", session->id()), nullptr);
  } catch (...) {
  }
  reader.reset();
}

}  // namespace mireval::terminal
