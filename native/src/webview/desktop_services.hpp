// The native services of the engine backend that plug-ins use: dialogs, the clipboard and
// the end of the event loop. Every member is called on the main thread, and every `done`
// runs later on the main thread, exactly once.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mireval::webview {

struct MessageDialog {
  std::string title;
  std::string message;
};

struct FileDialog {
  enum class Kind { OpenFile, OpenFolder, Save };
  Kind kind = Kind::OpenFile;
  bool multiple = false;  // open dialogs only
  std::string title;
  std::string default_path;  // a folder to start in, or (save) a file name or path
};

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // Shows the message beside the window without blocking it; `done` runs once it is closed.
  virtual void show_message(const MessageDialog& dialog, std::function<void()> done) = 0;
  // Shows a file or folder dialog without blocking the window: `done` receives the chosen
  // paths, none when it was cancelled.
  virtual void choose_paths(const FileDialog& dialog, std::function<void(std::vector<std::string>)> done) = 0;
  // The clipboard's text, or nothing when it holds no text.
  virtual void read_clipboard_text(std::function<void(std::optional<std::string>)> done) = 0;
  // Fails, saying why, when the clipboard cannot take the text (another program holds it).
  virtual std::expected<void, std::string> write_clipboard_text(const std::string& text) = 0;
  // Ends the event loop; the process then ends with `code`.
  virtual void exit(int code) = 0;
};

}  // namespace mireval::webview
