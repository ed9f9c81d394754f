// Base64 (the standard alphabet, with padding) for bytes carried in JSON and for key files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mireval::base {

std::string base64_encode(std::string_view bytes);
// None when `text` is not padded standard base64 (blanks and line breaks are not skipped).
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace mireval::base
