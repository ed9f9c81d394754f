// spawn_terminal: a shell in a new pseudo console, registered under the next terminal id as a
// session with an empty output buffer, a reader thread and an input thread of its own;
// optionally a first command typed in.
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
using SpawnAnswer = std::function<void(std::expected<std::uint64_t, std::string>)>;

// Starts the session and hands its id to `answer`: at once, or, with a first command, once
// that has been typed (by the session's input thread, so the caller is not held up). A start
// that fails part-way answers the error and leaves no shell running and nothing registered.
void spawn_terminal(const commands::AppHandle& app, TerminalState& state, const SpawnRequest& request,
                    SpawnAnswer answer, const ConsoleOpener& open_console = platform::open_pseudo_console);

}  // namespace mireval::terminal
