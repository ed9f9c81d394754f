// spawn_terminal: a shell in a new pseudo console, registered under the next terminal id with
// an empty output buffer and a reader thread of its own; optionally a first command typed in.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commands/app_handle.hpp"
#include "commands/terminal/terminal_state.hpp"
#include "platform/pty.hpp"

namespace mireval::terminal {

struct SpawnRequest {
  std::string cwd;                     // empty or exactly "~": the home folder
  std::optional<std::string> command;  // typed with a carriage return after 200 ms; empty: none
  std::optional<std::string> agent;    // whose agent_terminal_env pairs the shell receives
  std::uint16_t cols = 80;
  std::uint16_t rows = 24;
};

using ConsoleOpener =
    std::function<std::expected<std::unique_ptr<platform::PseudoConsole>, std::string>(platform::PtySize)>;

// Answers the new terminal id. A start that fails part-way leaves no shell running and
// nothing registered.
std::expected<std::uint64_t, std::string> spawn_terminal(const commands::AppHandle& app, TerminalState& state,
                                                         const SpawnRequest& request,
                                                         const ConsoleOpener& open_console = platform::open_pseudo_console);

}  // namespace mireval::terminal
