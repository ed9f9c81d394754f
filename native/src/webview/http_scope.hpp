// The addresses the page may request through the HTTP plug-in. A scope holds allow and deny
// values, each an object whose member "url" holds an address pattern: "scheme://authority/path?query#fragment",
// where "*" (and "**") stands for any run of characters, the authority (host and port) is
// matched as one, and a missing or empty path, a path of "/", and a missing or empty query or
// fragment match anything. "https://**" therefore admits every https address.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webview/call.hpp"

namespace mireval::webview {

struct HttpScope {
  std::vector<Json> allow;
  std::vector<Json> deny;
};

// Nothing when the scope admits `url`; otherwise the refusal text. Only absolute http and
// https addresses can be admitted, whatever a pattern says.
std::optional<std::string> check_http_scope(const HttpScope& scope, std::string_view url);

}  // namespace mireval::webview
