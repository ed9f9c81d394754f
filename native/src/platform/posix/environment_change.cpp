#include "platform/environment_change.hpp"

namespace mireval::platform {

void announce_environment_change() {}

}  // namespace mireval::platform
