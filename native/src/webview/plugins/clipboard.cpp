#include "webview/plugins/clipboard.hpp"

#include "webview/bridge.hpp"
#include "webview/call_args.hpp"

namespace mireval::webview {

bool ClipboardPlugin::handle(PluginCall& call) {
  if (call.command != "read_text" && call.command != "write_text") return false;
  DesktopServices* desktop = call.bridge.desktop();
  if (call.command == "write_text") {
    CallArgs in(call.command, call.payload);
    const std::string text = in.text("text");
    if (!in) {
      call.respond(error_answer(in.error()));
    } else if (desktop == nullptr) {
      call.respond(error_answer("no clipboard without a window"));
    } else if (auto written = desktop->write_clipboard_text(text); !written) {
      call.respond(error_answer(written.error()));
    } else {
      call.respond(ok_answer(nullptr));
    }
    return true;
  }
  if (desktop == nullptr) {
    call.respond(error_answer("no clipboard without a window"));
    return true;
  }
  desktop->read_clipboard_text([respond = call.respond](std::optional<std::string> text) {
    respond(text ? ok_answer(Json(*text)) : error_answer("the clipboard contains no text"));
  });
  return true;
}

}  // namespace mireval::webview
