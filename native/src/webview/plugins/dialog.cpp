#include "webview/plugins/dialog.hpp"

#include <expected>

#include "webview/bridge.hpp"
#include "webview/call_args.hpp"

namespace mireval::webview {
namespace {

const char* kNoWindow = "no window to show a dialog on";

void message(PluginCall& call) {
  CallArgs in(call.command, call.payload);
  const std::string text = in.text("message");
  const auto title = in.optional_text("title");
  if (!in) return call.respond(error_answer(in.error()));
  DesktopServices* desktop = call.bridge.desktop();
  if (desktop == nullptr) return call.respond(error_answer(kNoWindow));
  desktop->show_message(MessageDialog{title.value_or(""), text},
                        [respond = call.respond] { respond(ok_answer(nullptr)); });
}

std::expected<FileDialog, std::string> file_dialog(const Json& payload, const std::string& command) {
  FileDialog dialog;
  dialog.kind = command == "save" ? FileDialog::Kind::Save : FileDialog::Kind::OpenFile;
  CallArgs in(command, payload);
  const Json* options = in.optional_map("options");
  if (!in) return std::unexpected(in.error());
  if (options == nullptr) return dialog;
  CallArgs option = in.within(*options);
  if (command == "open") {
    if (option.optional_boolean("directory").value_or(false)) dialog.kind = FileDialog::Kind::OpenFolder;
    dialog.multiple = option.optional_boolean("multiple").value_or(false);
  }
  dialog.title = option.optional_text("title").value_or("");
  dialog.default_path = option.optional_text("defaultPath").value_or("");
  if (!option) return std::unexpected(option.error());
  return dialog;
}

// One path, a list of paths for a multiple choice, or null when nothing was chosen.
Json chosen(const FileDialog& dialog, const std::vector<std::string>& paths) {
  if (paths.empty()) return Json(nullptr);
  if (dialog.multiple) return Json(paths);
  return Json(paths.front());
}

}  // namespace

bool DialogPlugin::handle(PluginCall& call) {
  if (call.command == "message") {
    message(call);
    return true;
  }
  if (call.command != "open" && call.command != "save") return false;
  auto dialog = file_dialog(call.payload, call.command);
  if (!dialog) {
    call.respond(error_answer(dialog.error()));
    return true;
  }
  if (dialog->kind == FileDialog::Kind::OpenFolder && fixed_folder_) {
    std::vector<std::string> paths;
    if (!fixed_folder_->empty()) paths.push_back(*fixed_folder_);
    call.respond(ok_answer(chosen(*dialog, paths)));
    return true;
  }
  DesktopServices* desktop = call.bridge.desktop();
  if (desktop == nullptr) {
    call.respond(error_answer(kNoWindow));
    return true;
  }
  desktop->choose_paths(*dialog, [respond = call.respond, dialog = *dialog](std::vector<std::string> paths) {
    respond(ok_answer(chosen(dialog, paths)));
  });
  return true;
}

}  // namespace mireval::webview
