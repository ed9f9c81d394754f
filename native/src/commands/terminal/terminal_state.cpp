#include "commands/terminal/terminal_state.hpp"

namespace mireval::terminal {

std::shared_ptr<TerminalState> terminal_state_new() { return std::make_shared<TerminalState>(); }

std::expected<std::shared_ptr<TerminalSession>, std::string> find_session(TerminalState& state, std::uint64_t id) {
  return state.sessions.with([&](auto& map) -> std::shared_ptr<TerminalSession> {
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
  });
}

}  // namespace mireval::terminal
