// The application-wide record of terminal sessions: the live sessions and the output buffers,
// each map behind a lock of its own, and the counter that gives out terminal ids.
//
// Lock order: whoever holds two of these locks took `terminals` first; a handle's writer or
// child lock is taken only while holding `terminals`; `buffers` last or alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "commands/terminal/guarded.hpp"
#include "commands/terminal/terminal_buffer.hpp"
#include "platform/pty.hpp"

namespace mireval::terminal {

using WriterCell = Guarded<std::unique_ptr<platform::PtyWriter>>;
using ChildCell = Guarded<std::unique_ptr<platform::PtyChild>>;

// One live session. Members are released in reverse order: the console (master) last, which
// closes it and so ends its output.
struct TerminalHandle {
  std::unique_ptr<platform::PseudoConsole> master;
  std::shared_ptr<WriterCell> writer;
  std::shared_ptr<ChildCell> child;
};

using TerminalMap = Guarded<std::map<std::uint64_t, TerminalHandle>>;
using BufferMap = Guarded<std::map<std::uint64_t, TerminalBuffer>>;

// Shared with every session's reader thread, hence the shared maps.
struct TerminalState {
  std::shared_ptr<TerminalMap> terminals = std::make_shared<TerminalMap>();
  std::shared_ptr<BufferMap> buffers = std::make_shared<BufferMap>();
  std::atomic<std::uint64_t> next_id{1};
};

// An empty state: no sessions, no buffers, next id 1.
std::shared_ptr<TerminalState> terminal_state_new();

// The error texts of a command that could not use a lock; `detail` says why.
std::string terminal_state_lock_error(std::string_view detail);
std::string terminal_buffers_lock_error(std::string_view detail);
std::string terminal_writer_lock_error(std::string_view detail);
std::string terminal_process_lock_error(std::string_view detail);
// "Terminal {} does not exist"
std::string terminal_missing_error(std::uint64_t id);

}  // namespace mireval::terminal
