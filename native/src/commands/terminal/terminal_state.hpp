// The application-wide record of terminal sessions: the sessions by id and the counter that
// gives out terminal ids. The lock of the map covers finding, adding and removing a session
// only; everything else is the session's own business (terminal_session.hpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "commands/terminal/terminal_session.hpp"

namespace mireval::terminal {

struct TerminalState {
  std::mutex mutex;  // over `sessions`
  std::map<std::uint64_t, std::shared_ptr<TerminalSession>> sessions;
  std::atomic<std::uint64_t> next_id{1};
};

// An empty state: no sessions, next id 1.
std::shared_ptr<TerminalState> terminal_state_new();

// The session of `id`, or null when there is none.
std::shared_ptr<TerminalSession> find_session(TerminalState& state, std::uint64_t id);
// Records `session` under its id.
void add_session(TerminalState& state, std::shared_ptr<TerminalSession> session);
// Removes the session of `id` and answers it; null when there was none.
std::shared_ptr<TerminalSession> take_session(TerminalState& state, std::uint64_t id);
// The page went away: no view holds any session any more.
void release_view_holds(TerminalState& state);

}  // namespace mireval::terminal
