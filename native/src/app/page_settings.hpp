// The page's build settings for one run of the test build. The page is built with its settings
// (VITE_<NAME>), so every test would otherwise share one set of service addresses; in a build
// with overridable settings each MIREVAL_<NAME> variable that is set is handed to the page
// before its own script runs, and the page prefers it to the built-in value. Release builds
// hand the page nothing.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace mireval::app {

// The settings that the page reads (lists keep their ";" separators).
inline constexpr std::array<std::string_view, 8> kPageSettingNames = {
    "RELAY_BASE_URL", "AGENT_SERVICE_URL",    "SHOP_URL",           "DEFAULT_AGENT_MODELS",
    "MAIL_DOMAINS",   "NPM_REGISTRY_MIRRORS", "PYPI_INDEX_MIRRORS", "PYPI_OFFICIAL_INDEX"};

// A script that defines globalThis.__MIREVAL_PAGE_SETTINGS__ (name -> text) from the variables
// that are set; empty when none is set or the build does not allow overrides.
std::string page_settings_script();

}  // namespace mireval::app
