// The application's top-level window: the settings' title, client size and minimum size in
// logical pixels (scaled by the DPI of the monitor it is on), fitted to that monitor's work area
// and centred in it, the program's icon, and the events the backend hangs the web view on.
#pragma once

#include <windows.h>

#include <expected>
#include <functional>
#include <string>

#include "webview/application.hpp"

namespace mireval::webview::win32 {

struct MainWindowEvents {
  std::function<void(RECT client)> resized;
  std::function<void()> moved;
  std::function<void()> focused;
  // The window is going; the loop ends with the code `closed` answers.
  std::function<int()> closed;
};

// Creates the window; it is shown (and activated) when the settings say visible.
std::expected<HWND, std::string> create_main_window(const WindowSettings& settings, MainWindowEvents events);

}  // namespace mireval::webview::win32
