// The addresses the page may request through the HTTP plug-in: the address patterns of the
// call's scope, each "scheme://authority/path?query#fragment", where "*" (and "**") stands for
// any run of characters, the authority (host and port) is matched as one, and a missing or
// empty path, a path of "/", and a missing or empty query or fragment match anything.
// "https://**" therefore admits every https address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "webview/call.hpp"

namespace mireval::webview {

// Nothing when a pattern of the scope admits `url`; otherwise the refusal text. Only absolute
// http and https addresses can be admitted, whatever a pattern says.
std::optional<std::string> check_http_scope(const CallScope& scope, std::string_view url);

}  // namespace mireval::webview
