// A desktop for plug-in tests: records what plug-ins ask of it and lets the test close the
// dialogs it holds open.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "webview/desktop_services.hpp"

namespace mireval::test {

class FakeDesktop : public webview::DesktopServices {
 public:
  void show_message(const webview::MessageDialog& dialog, std::function<void()> done) override {
    messages.push_back(dialog);
    close_message = std::move(done);
  }
  void choose_paths(const webview::FileDialog& dialog, std::function<void(std::vector<std::string>)> done) override {
    file_dialogs.push_back(dialog);
    close_file_dialog = std::move(done);
  }
  void read_clipboard_text(std::function<void(std::optional<std::string>)> done) override { done(clipboard); }
  std::expected<void, std::string> write_clipboard_text(const std::string& text) override {
    if (clipboard_failure) return std::unexpected(*clipboard_failure);
    clipboard = text;
    return {};
  }
  void exit(int code) override { exit_codes.push_back(code); }

  std::vector<webview::MessageDialog> messages;
  std::function<void()> close_message;
  std::vector<webview::FileDialog> file_dialogs;
  std::function<void(std::vector<std::string>)> close_file_dialog;
  std::optional<std::string> clipboard;
  std::optional<std::string> clipboard_failure;  // what a write answers instead of taking the text
  std::vector<int> exit_codes;
};

}  // namespace mireval::test
