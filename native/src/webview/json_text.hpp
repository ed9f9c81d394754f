// JSON text of a value exactly as `dump(-1, ' ', false, replace)` writes it (compact, UTF-8 kept,
// invalid UTF-8 replaced), but with strings copied in runs rather than byte by byte: terminal
// output reaches the page as large strings, many times a second.
#pragma once

#include <string>

#include "webview/call.hpp"

namespace mireval::webview {

std::string json_text(const Json& value);

}  // namespace mireval::webview
