// The desktop services of the WebView2 backend: message and file dialogs that leave the window
// running (each on a thread of its own), the clipboard's text, and the end of the event loop.
#pragma once

#include <windows.h>

#include <functional>

#include "webview/desktop_services.hpp"
#include "webview/win32/ui_tasks.hpp"

namespace mireval::webview::win32 {

class Win32DesktopServices : public DesktopServices {
 public:
  // `window` answers the application's window (null before it exists and once it is gone);
  // `end` ends the event loop with a code.
  Win32DesktopServices(UiTasks& ui, std::function<HWND()> window, std::function<void(int)> end)
      : ui_(ui), window_(std::move(window)), end_(std::move(end)) {}

  void show_message(const MessageDialog& dialog, std::function<void()> done) override;
  void choose_paths(const FileDialog& dialog, std::function<void(std::vector<std::string>)> done) override;
  void read_clipboard_text(std::function<void(std::optional<std::string>)> done) override;
  std::expected<void, std::string> write_clipboard_text(const std::string& text) override;
  void exit(int code) override;

 private:
  UiTasks& ui_;
  std::function<HWND()> window_;
  std::function<void(int)> end_;
};

}  // namespace mireval::webview::win32
