// Files dropped on the window: the page's drag messages carry no paths, so the drop's files
// come from the message's additional objects and are reported to the page as the window's
// mireval://drag-enter, drag-over, drag-drop and drag-leave events.
#pragma once

#include <windows.h>
#include <WebView2.h>

#include <string>

#include "webview/bridge.hpp"
#include "webview/win32/page_channel.hpp"

namespace mireval::webview::win32 {

// Emits `drag` to the window `window_label`, the dropped files' paths with a drop.
void report_drag(Bridge& bridge, const std::string& window_label, const DragMessage& drag,
                 ICoreWebView2WebMessageReceivedEventArgs* args);

}  // namespace mireval::webview::win32
