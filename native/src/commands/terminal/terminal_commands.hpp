// The terminal commands that act on a session: input, resize, kill, and the two read-only
// questions about its output buffer.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "commands/terminal/terminal_state.hpp"

namespace mireval::terminal {

inline constexpr std::size_t kInputPieceSize = 4096;

// Writes the bytes of `data` in pieces of at most 4,096 bytes, flushing each.
std::expected<void, std::string> write_terminal(TerminalState& state, std::uint64_t id, std::string_view data);
std::expected<void, std::string> resize_terminal(TerminalState& state, std::uint64_t id, std::uint16_t cols,
                                                 std::uint16_t rows);
// Kills the shell of a live session, forgets it and removes its buffer; an unknown or ended
// id is no error.
std::expected<void, std::string> kill_terminal(TerminalState& state, std::uint64_t id);
std::expected<bool, std::string> terminal_has_exited(TerminalState& state, std::uint64_t id);
// TerminalBufferSnapshot of the chunks after `after_seq` (absent: 0).
std::expected<nlohmann::ordered_json, std::string> read_terminal_buffer(TerminalState& state, std::uint64_t id,
                                                                        std::optional<std::uint64_t> after_seq);

}  // namespace mireval::terminal
