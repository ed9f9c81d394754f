// The framework's own script, placed in the page at document start: it defines the one
// internal object window.__MIREVAL_INTERNALS__ (see docs/bridge.md) and nothing else. Its
// engine-independent part (internals.js) takes the calls to the native side through the channel
// of the backend (gtk/channel.js, win32/channel.js), which each backend owns.
#pragma once

#include <string>
#include <string_view>

namespace mireval::webview {

// The text of internals.js: a function expression of the channel.
std::string_view injected_script_core();

// The whole script: the core applied to `channel`, a script expression that evaluates to the
// channel object.
std::string injected_script(std::string_view channel);

}  // namespace mireval::webview
