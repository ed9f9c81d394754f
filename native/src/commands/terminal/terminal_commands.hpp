// The terminal commands that act on a session: input, resize, kill, and the two read-only
// questions about its output buffer.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "commands/app_handle.hpp"
#include "commands/terminal/terminal_state.hpp"

namespace mireval::terminal {

// Sends the bytes of `data` to the session's console in flushed pieces of at most 4,096 bytes,
// after every earlier write of that session. The outcome goes to `written`: at once when the
// session cannot be found, else from the session's input thread once the bytes are written or
// have failed; the caller is not held up meanwhile.
void write_terminal(TerminalState& state, std::uint64_t id, std::string data, TerminalSession::Written written);
std::expected<void, std::string> resize_terminal(TerminalState& state, std::uint64_t id, std::uint16_t cols,
                                                 std::uint16_t rows);
// Kills the program of a live session (a pending write of it then fails), forgets the session
// and its buffer, and withdraws its output that has not yet left for the page (its view goes
// with it, and the answer would otherwise wait behind that output); an unknown or ended id is
// no error. Answers at once.
std::expected<void, std::string> kill_terminal(TerminalState& state, std::uint64_t id, const commands::AppHandle& app);
std::expected<bool, std::string> terminal_has_exited(TerminalState& state, std::uint64_t id);
// TerminalBufferSnapshot of the chunks after `after_seq` (absent: 0).
std::expected<nlohmann::ordered_json, std::string> read_terminal_buffer(TerminalState& state, std::uint64_t id,
                                                                        std::optional<std::uint64_t> after_seq);

// The page's terminal view `view` (a number the page chooses) draws the session's output from
// now on and acknowledges what its widget has parsed; while it is far behind, the session's
// reader waits (output_flow.hpp). Detaching, or acknowledging, for a session that is gone is
// no error.
std::expected<void, std::string> attach_terminal_view(TerminalState& state, std::uint64_t id, std::uint64_t view);
std::expected<void, std::string> detach_terminal_view(TerminalState& state, std::uint64_t id, std::uint64_t view);
std::expected<void, std::string> ack_terminal_output(TerminalState& state, std::uint64_t id, std::uint64_t view,
                                                     std::uint64_t seq);

}  // namespace mireval::terminal
