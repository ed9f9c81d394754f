// ApplicationContext: all the configuration the program carries, built from constants once
// during start-up and read-only afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/permission_list.hpp"
#include "webview/application.hpp"
#include "webview/asset_table.hpp"
#include "webview/semantic_version.hpp"

namespace mireval::app {

using webview::SemanticVersion;

// The record through which the framework reports the application's name and version.
struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct ApplicationContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
  std::vector<webview::WindowSettings> windows;
  std::string dev_url;      // the page's development server; only development builds use it
  std::string page_folder;  // relative to the native sources
  std::vector<std::string> icon_list;
  // Plug-in name to settings; only the updater has any.
  nlohmann::ordered_json plugin_settings;
  webview::EmbeddedPageTable page;
  PackageInfo package;
  // Which plug-in commands the page may call (checked for every call of the page).
  PagePermissionList permissions;
  webview::Icon default_window_icon;
};

// Builds the context around the page files. Throws std::invalid_argument when a constant
// does not parse (the version, the development address): a fault of the build.
ApplicationContext build_generated_context(webview::EmbeddedPageTable page);

using webview::parse_semantic_version;

// The 32-pixel application icon as RGBA pixels (generated from icons/32x32.rgba).
std::span<const std::uint8_t> window_icon_rgba();

}  // namespace mireval::app
