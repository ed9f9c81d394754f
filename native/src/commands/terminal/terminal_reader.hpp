// The body of a session's reader thread: reads the console's output until it ends, keeps it
// in the session's buffer and sends it to the page as events (the decoding and sending on a
// second thread of its own, so that the console is read again at once).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "commands/app_handle.hpp"
#include "commands/terminal/terminal_session.hpp"
#include "platform/pty.hpp"

namespace mireval::terminal {

// The names of a session's two events.
std::string terminal_output_event(std::uint64_t id);
std::string terminal_exit_event(std::uint64_t id);

// Output is taken in pieces of at most 4,096 bytes and decoded as a UTF-8 stream: a character
// split between two pieces is carried into the next one, invalid bytes (and a tail left at
// the end) become U+FFFD. Each piece that decodes to some text becomes one chunk of the buffer
// and one "terminal-output-{id}" event, sent while the session's lock is held so that no event
// follows its removal by kill_terminal. Before each read it waits while the session's attached
// view is too far behind (output_flow.hpp). At the end the buffer is marked exited, the console
// released and "terminal-exit-{id}" sent once. Never throws.
void terminal_reader_loop(commands::AppHandle app, std::unique_ptr<platform::PtyReader> reader,
                          std::shared_ptr<TerminalSession> session);

}  // namespace mireval::terminal
