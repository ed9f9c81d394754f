#include "commands/terminal/terminal_state.hpp"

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
  state.sessions.insert_or_assign(id, std::move(session));
}

std::shared_ptr<TerminalSession> take_session(TerminalState& state, std::uint64_t id) {
  std::lock_guard lock(state.mutex);
  auto node = state.sessions.extract(id);
  return node ? std::move(node.mapped()) : nullptr;
}

}  // namespace mireval::terminal
