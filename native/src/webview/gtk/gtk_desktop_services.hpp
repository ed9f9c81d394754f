// The desktop services of the GTK backend: non-blocking message and file dialogs on the
// application's window, the clipboard, and the end of the event loop.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "webview/desktop_services.hpp"

namespace mireval::webview::gtk {

class GtkDesktopServices : public DesktopServices {
 public:
  // `parent` answers the window that dialogs belong to (null once it is gone).
  explicit GtkDesktopServices(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

  void show_message(const MessageDialog& dialog, std::function<void()> done) override;
  void choose_paths(const FileDialog& dialog, std::function<void(std::vector<std::string>)> done) override;
  void read_clipboard_text(std::function<void(std::optional<std::string>)> done) override;
  std::expected<void, std::string> write_clipboard_text(const std::string& text) override;
  void exit(int code) override;

  // The code the loop ended with: 0 unless exit gave another.
  int exit_code() const { return exit_code_; }

 private:
  std::function<GtkWindow*()> parent_;
  int exit_code_ = 0;
};

}  // namespace mireval::webview::gtk
