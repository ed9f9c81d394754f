// The page side of the WebKitGTK backend's message channel (channel.js beside this file).
#pragma once

#include <string_view>

namespace mireval::webview::gtk {

std::string_view channel_script();

}  // namespace mireval::webview::gtk
