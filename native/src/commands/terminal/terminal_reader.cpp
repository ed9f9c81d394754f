#include "commands/terminal/terminal_reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "platform/text.hpp"

namespace mireval::terminal {
namespace {

void emit_ignoring_failure(const commands::AppHandle& app, const std::string& event, const nlohmann::ordered_json& payload) {
  try {
    app.emit(event, payload);
  } catch (...) {
    // A failure to send loses this event only.
  }
}

// Stores one decoded piece and sends it; dropped when the buffer is gone (killed) or its
// lock is poisoned.
void deliver(const commands::AppHandle& app, BufferMap& buffers, std::uint64_t id, const std::string& event,
             std::string text) {
  if (text.empty()) return;
  (void)buffers.with([&](auto& map) {
    auto it = map.find(id);
    if (it == map.end()) return;
    push_terminal_output(it->second, std::move(text));
    if (it->second.chunks.empty()) return;  // a piece longer than the whole cap
    emit_ignoring_failure(app, event, chunk_json(it->second.chunks.back()));
  });
}

void read_until_end(const commands::AppHandle& app, platform::PtyReader& reader, BufferMap& buffers, std::uint64_t id) {
  const std::string event = fmt::format("terminal-output-{}", id);
  std::array<char, kReadBufferSize> buffer;
  std::size_t begin = 0;
  std::size_t end = 0;
  platform::Utf8StreamDecoder decoder;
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
    deliver(app, buffers, id, event, std::move(text));
  }
  deliver(app, buffers, id, event, decoder.finish());
}

}  // namespace

void terminal_reader_loop(commands::AppHandle app, std::unique_ptr<platform::PtyReader> reader,
                          std::shared_ptr<BufferMap> buffers, std::shared_ptr<TerminalMap> terminals, std::uint64_t id) {
  try {
    read_until_end(app, *reader, *buffers, id);
  } catch (...) {
    // Whatever failed, the session's output has ended for us.
  }
  try {
    (void)buffers->with([&](auto& map) {
      if (auto it = map.find(id); it != map.end()) it->second.exited = true;
    });
    (void)terminals->with([&](auto& map) { map.erase(id); });
    emit_ignoring_failure(app, fmt::format("terminal-exit-{}", id), nullptr);
  } catch (...) {
  }
  reader.reset();
}

}  // namespace mireval::terminal
