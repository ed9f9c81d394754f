#include "commands/config/relay_settings.hpp"

#include "base/build_settings.hpp"

namespace mireval::config {

std::string relay_base_url() { return base::setting_value(settings::RELAY_BASE_URL); }

}  // namespace mireval::config
