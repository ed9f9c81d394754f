// ApplicationContext: all the configuration the program carries, built from constants once
// during start-up and read-only afterwards.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/permission_list.hpp"
#include "webview/application.hpp"
#include "webview/asset_table.hpp"

namespace mireval::app {

struct ApplicationContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<webview::WindowSettings> windows;
  // Plug-in name to settings; only the updater has any.
  nlohmann::ordered_json plugin_settings;
  webview::EmbeddedPageTable page;
  // Which plug-in commands the page may call (checked for every call of the page).
  PagePermissionList permissions;
  webview::Icon default_window_icon;
};

// Builds the context around the page files.
ApplicationContext build_generated_context(webview::EmbeddedPageTable page);

// The 32-pixel application icon as RGBA pixels (generated from icons/32x32.rgba).
std::span<const std::uint8_t> window_icon_rgba();

}  // namespace mireval::app
