#include "app/managed_state.hpp"

namespace mireval::app {

std::shared_ptr<ManagedState> make_managed_state() {
  auto state = std::make_shared<ManagedState>();
  return state;
}

}  // namespace mireval::app
