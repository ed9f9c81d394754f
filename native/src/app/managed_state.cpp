#include "app/managed_state.hpp"

#include "commands/terminal/terminal_state.hpp"

namespace mireval::app {

std::shared_ptr<ManagedState> make_managed_state() {
  auto state = std::make_shared<ManagedState>();
  state->put(terminal::terminal_state_new());
  return state;
}

}  // namespace mireval::app
