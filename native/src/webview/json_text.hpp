// JSON text of a value exactly as `dump(-1, ' ', false, replace)` writes it (compact, UTF-8 kept,
// invalid UTF-8 replaced), but with strings copied in runs rather than byte by byte: terminal
// output reaches the page as large strings, many times a second.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "webview/call.hpp"

namespace mireval::webview {

std::string json_text(const Json& value);

// JSON text from the page with every escape of a UTF-16 surrogate that is not half of a pair
// ("\ud800" alone, a low half first, a high half at the end of its string) turned into the
// escape of U+FFFD, which the parser then reads as that character; escaped pairs stay as they
// are. The parser refuses such escapes, and JavaScript strings may hold them: a pasted text or
// a Windows file name can carry one, and JSON.stringify writes it as an escape. None when the
// text has nothing to change (nearly always).
std::optional<std::string> with_lone_surrogates_replaced(std::string_view text);

}  // namespace mireval::webview
