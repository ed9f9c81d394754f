// The application-wide record of terminal sessions: the sessions by id and the counter that
// gives out terminal ids. The lock of the map covers finding, adding and removing a session
// only; everything else is the session's own business (terminal_session.hpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>

#include "commands/terminal/guarded.hpp"
#include "commands/terminal/terminal_session.hpp"

namespace mireval::terminal {

using SessionMap = Guarded<std::map<std::uint64_t, std::shared_ptr<TerminalSession>>>;

struct TerminalState {
  SessionMap sessions;
  std::atomic<std::uint64_t> next_id{1};
};

// An empty state: no sessions, next id 1.
std::shared_ptr<TerminalState> terminal_state_new();

// The session of `id`, or null when there is none; fails with the lock's detail when the lock
// of the map cannot be used.
std::expected<std::shared_ptr<TerminalSession>, std::string> find_session(TerminalState& state, std::uint64_t id);

}  // namespace mireval::terminal
