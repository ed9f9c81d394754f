#include "platform/build_settings.hpp"

#include "platform/environment.hpp"

namespace mireval::platform {

std::string setting_value(const settings::Setting& setting) {
  if constexpr (settings::kOverridesEnabled) {
    if (auto value = env_store::get("MIREVAL_" + std::string(setting.name))) return *value;
  }
  return std::string(setting.built_in);
}

}  // namespace mireval::platform
