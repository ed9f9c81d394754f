#include "platform/build_settings.hpp"

#include <charconv>

#include "platform/environment.hpp"

namespace mireval::platform {

std::string setting_value(const settings::Setting& setting) {
  if constexpr (settings::kOverridesEnabled) {
    if (auto value = env_store::get("MIREVAL_" + std::string(setting.name))) return *value;
  }
  return std::string(setting.built_in);
}

std::uint64_t setting_number(const settings::Setting& setting, std::uint64_t fallback) {
  const std::string text = setting_value(setting);
  std::uint64_t number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec != std::errc() || end != text.data() + text.size() || number == 0) return fallback;
  return number;
}

std::chrono::seconds setting_seconds(const settings::Setting& setting, std::uint64_t fallback) {
  return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(setting_number(setting, fallback)));
}

}  // namespace mireval::platform
