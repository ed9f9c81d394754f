#include "commands/terminal/terminal_commands.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace mireval::terminal {

std::expected<void, std::string> write_terminal(TerminalState& state, std::uint64_t id, std::string_view data) {
  auto outcome = state.terminals->with([&](auto& map) -> std::expected<void, std::string> {
    auto it = map.find(id);
    if (it == map.end()) return std::unexpected(terminal_missing_error(id));
    auto written = it->second.writer->with([&](auto& writer) -> std::expected<void, std::string> {
      for (std::size_t pos = 0; pos < data.size(); pos += kInputPieceSize) {
        auto done = writer->write_all(data.substr(pos, kInputPieceSize));
        if (done) done = writer->flush();
        if (!done) return std::unexpected(fmt::format("Failed to write terminal data: {}", done.error()));
      }
      return {};
    });
    if (!written) return std::unexpected(terminal_writer_lock_error(written.error()));
    return *written;
  });
  if (!outcome) return std::unexpected(terminal_state_lock_error(outcome.error()));
  return *outcome;
}

std::expected<void, std::string> resize_terminal(TerminalState& state, std::uint64_t id, std::uint16_t cols,
                                                 std::uint16_t rows) {
  auto outcome = state.terminals->with([&](auto& map) -> std::expected<void, std::string> {
    auto it = map.find(id);
    if (it == map.end()) return std::unexpected(terminal_missing_error(id));
    auto resized = it->second.master->resize(platform::PtySize{rows, cols});
    if (!resized) return std::unexpected(fmt::format("Failed to resize terminal: {}", resized.error()));
    return {};
  });
  if (!outcome) return std::unexpected(terminal_state_lock_error(outcome.error()));
  return *outcome;
}

std::expected<void, std::string> kill_terminal(TerminalState& state, std::uint64_t id) {
  auto outcome = state.terminals->with([&](auto& map) -> std::expected<void, std::string> {
    if (auto node = map.extract(id)) {
      TerminalHandle handle = std::move(node.mapped());
      auto killed = handle.child->with([](auto& process) { (void)process->kill(); });
      if (!killed) return std::unexpected(terminal_process_lock_error(killed.error()));
      // `handle` goes here, closing the console.
    }
    // A poisoned buffers lock leaves the buffer in place.
    (void)state.buffers->with([&](auto& buffers) { buffers.erase(id); });
    return {};
  });
  if (!outcome) return std::unexpected(terminal_state_lock_error(outcome.error()));
  return *outcome;
}

std::expected<bool, std::string> terminal_has_exited(TerminalState& state, std::uint64_t id) {
  auto outcome = state.buffers->with([&](auto& map) -> std::expected<bool, std::string> {
    auto it = map.find(id);
    if (it == map.end()) return std::unexpected(terminal_missing_error(id));
    return it->second.exited;
  });
  if (!outcome) return std::unexpected(terminal_buffers_lock_error(outcome.error()));
  return *outcome;
}

std::expected<nlohmann::ordered_json, std::string> read_terminal_buffer(TerminalState& state, std::uint64_t id,
                                                                        std::optional<std::uint64_t> after_seq) {
  auto outcome = state.buffers->with([&](auto& map) -> std::expected<nlohmann::ordered_json, std::string> {
    auto it = map.find(id);
    if (it == map.end()) return std::unexpected(terminal_missing_error(id));
    return snapshot_json(collect_chunks_after(it->second, after_seq.value_or(0)), it->second.exited);
  });
  if (!outcome) return std::unexpected(terminal_buffers_lock_error(outcome.error()));
  return *outcome;
}

}  // namespace mireval::terminal
