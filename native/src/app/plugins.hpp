// The seven plug-ins of the application, registered in their fixed order, and the rule for
// links the page opens in a new window.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webview/bridge.hpp"
#include "webview/plugins/shell.hpp"

namespace mireval::app {

inline constexpr std::array<std::string_view, 7> kPluginOrder = {
    "shell", "dialog", "store", "http", "updater", "process", "clipboard-manager"};

// Stand-ins for the desktop in headless test runs; a normal run has none.
struct PluginSeams {
  std::optional<std::string> folder_choice;          // the folder dialog's answer ("" = cancelled)
  std::optional<std::filesystem::path> opened_urls;  // addresses are appended here, not opened
};

// In a test build: MIREVAL_TEST_FOLDER_CHOICE and MIREVAL_TEST_OPENED_URLS. Otherwise none.
PluginSeams plugin_seams_from_environment();

// Opens addresses with the system's handler, or records them when the seams say so.
webview::UrlOpener url_opener(const PluginSeams& seams);

// `arguments`: this instance's command-line arguments, given again to the instance that a
// restart starts.
void register_plugins(webview::Bridge& bridge, std::vector<std::string> arguments, const PluginSeams& seams);

}  // namespace mireval::app
