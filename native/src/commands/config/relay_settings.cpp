/*
 * Looks up the relay address through platform::setting_value on every call, keeping no copy.
 */
#include "commands/config/relay_settings.hpp"

#include "platform/build_settings.hpp"

namespace mireval::config {

std::string relay_base_url() { return platform::setting_value(settings::RELAY_BASE_URL); }

}  // namespace mireval::config
