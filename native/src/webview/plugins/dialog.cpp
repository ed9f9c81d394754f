#include "webview/plugins/dialog.hpp"

#include <expected>

#include "webview/bridge.hpp"
#include "webview/plugins/plugin_args.hpp"

namespace mireval::webview {
namespace {

const char* kNoWindow = "no window to show a dialog on";

void message(PluginCall& call) {
  auto text = text_arg(call.payload, "message", "message");
  if (!text) return call.respond(error_answer(text.error()));
  auto title = optional_text_arg(call.payload, "title", "message");
  if (!title) return call.respond(error_answer(title.error()));
  Desktop* desktop = call.bridge.desktop();
  if (desktop == nullptr) return call.respond(error_answer(kNoWindow));
  desktop->show_message(MessageDialog{title->value_or(""), *text},
                        [respond = call.respond] { respond(ok_answer(nullptr)); });
}

std::expected<FileDialog, std::string> file_dialog(const Json& payload, const std::string& command) {
  FileDialog dialog;
  dialog.kind = command == "save" ? FileDialog::Kind::Save : FileDialog::Kind::OpenFile;
  const Json* options = present_member(payload, "options");
  if (options == nullptr) return dialog;
  if (!options->is_object()) return std::unexpected(invalid_args("options", command, "expected a map"));
  if (command == "open") {
    auto directory = bool_arg(*options, "directory", command, false);
    if (!directory) return std::unexpected(directory.error());
    auto multiple = bool_arg(*options, "multiple", command, false);
    if (!multiple) return std::unexpected(multiple.error());
    if (*directory) dialog.kind = FileDialog::Kind::OpenFolder;
    dialog.multiple = *multiple;
  }
  auto title = optional_text_arg(*options, "title", command);
  if (!title) return std::unexpected(title.error());
  auto default_path = optional_text_arg(*options, "defaultPath", command);
  if (!default_path) return std::unexpected(default_path.error());
  dialog.title = title->value_or("");
  dialog.default_path = default_path->value_or("");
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
  Desktop* desktop = call.bridge.desktop();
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
