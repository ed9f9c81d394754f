// What an engine backend needs to open the application's window and run the event loop.
// The GTK + WebKitGTK backend is in gtk/; a WebView2 backend implements the same function.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "webview/asset_table.hpp"
#include "webview/bridge.hpp"

namespace mireval::webview {

// Square RGBA pixels (4 bytes each, rows from the top).
struct Icon {
  int size = 0;
  std::vector<std::uint8_t> rgba;
};

struct WindowSettings {
  std::string label;
  std::string title;
  std::string url;  // a path into the page files, e.g. "index.html"
  double width = 800;
  double height = 600;
  double min_width = 0;
  double min_height = 0;
  bool center = false;
  bool resizable = true;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool drag_drop = true;
};

struct ApplicationSettings {
  std::string name;  // also the browser name an automation session asks for
  std::string version;
  WindowSettings window;
  Icon icon;
  const EmbeddedPageTable* page = nullptr;
  // Local storage and the other website data persist here.
  std::filesystem::path data_dir;
  // Automation (WebDriver) is allowed only when set; the session then creates the view.
  bool automation = false;
  // Run in the page's own origin before any of its scripts (empty: none).
  std::string first_script;
};

// Opens the window and runs the event loop on the calling thread until the window closes.
// Answers the loop's exit code, or the reason the window could not be made (no display).
std::expected<int, std::string> run_application(const ApplicationSettings& settings, Bridge& bridge);

}  // namespace mireval::webview
