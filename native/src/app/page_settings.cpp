#include "app/page_settings.hpp"

#include <nlohmann/json.hpp>

#include "mireval/build_settings.hpp"
#include "platform/environment.hpp"

namespace mireval::app {

std::string page_settings_script() {
  if constexpr (!settings::kOverridesEnabled) return {};
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (std::string_view name : kPageSettingNames) {
    if (auto value = platform::env_store::get("MIREVAL_" + std::string(name))) values[std::string(name)] = *value;
  }
  if (values.empty()) return {};
  // ASCII-only JSON is a valid script expression (no raw line separators in its strings).
  std::string literal = values.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
  return "Object.defineProperty(globalThis, \"__MIREVAL_PAGE_SETTINGS__\", {value: Object.freeze(" + literal + ")});";
}

}  // namespace mireval::app
