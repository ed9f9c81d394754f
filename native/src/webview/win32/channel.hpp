// The page side of the WebView2 backend's message channel (channel.js beside this file).
#pragma once

#include <string_view>

namespace mireval::webview::win32 {

std::string_view channel_script();

}  // namespace mireval::webview::win32
