/*
 * Keeps the sessions in a map of shared pointers, so one that has been looked up stays valid after
 * another thread removes it. The map's lock is held only while the map is read or changed.
 */
#include "commands/terminal/terminal_state.hpp"

#include <vector>

namespace mireval::terminal {

std::shared_ptr<TerminalState> terminal_state_new() { return std::make_shared<TerminalState>(); }

std::shared_ptr<TerminalSession> find_session(TerminalState& state, std::uint64_t id) {
  std::lock_guard lock(state.mutex);
  auto it = state.sessions.find(id);
  return it == state.sessions.end() ? nullptr : it->second;
}

void add_session(TerminalState& state, std::shared_ptr<TerminalSession> session) {
  const std::uint64_t id = session->id();
  std::lock_guard lock(state.mutex);
  // An id already present has its session replaced.
  state.sessions.insert_or_assign(id, std::move(session));
}

std::shared_ptr<TerminalSession> take_session(TerminalState& state, std::uint64_t id) {
  std::lock_guard lock(state.mutex);
  // Extracting hands the map's own reference to the caller, so the session is not destroyed under
  // the lock.
  auto node = state.sessions.extract(id);
  return node ? std::move(node.mapped()) : nullptr;
}

void release_view_holds(TerminalState& state) {
  std::vector<std::shared_ptr<TerminalSession>> sessions;
  {
    std::lock_guard lock(state.mutex);
    for (const auto& [id, session] : state.sessions) sessions.push_back(session);
  }
  for (const auto& session : sessions) session->release_view();
}

}  // namespace mireval::terminal
