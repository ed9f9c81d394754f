// The seven plug-ins of the application, registered in their fixed order. Until a plug-in's
// commands are built, its slot answers none of them.
#pragma once

#include <array>
#include <string_view>

#include "webview/plugin.hpp"

namespace mireval::app {

inline constexpr std::array<std::string_view, 7> kPluginOrder = {"shell",   "dialog",  "store",
                                                                  "http",    "updater", "process",
                                                                  "clipboard-manager"};

void register_plugins(webview::PluginTable& table);

}  // namespace mireval::app
