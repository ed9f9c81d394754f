// The framework's own script, placed in the page at document start: it defines the one
// internal object window.__MIREVAL_INTERNALS__ (see docs/bridge.md) and nothing else.
#pragma once

#include <string_view>

namespace mireval::webview {

// The script text; it sends calls through window.webkit.messageHandlers.mireval.
std::string_view injected_script();

}  // namespace mireval::webview
