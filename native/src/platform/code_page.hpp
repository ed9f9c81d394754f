// Text in a legacy Windows code page turned into UTF-8, for names written by programs that do
// not say their encoding (ZIP entry names without the UTF-8 flag, say).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mireval::platform {

enum class CodePage {
  Gbk = 936,     // simplified Chinese Windows
  Dos437 = 437,  // the original IBM PC set: every byte is a character
};

// The bytes decoded from `page`; none when they are not valid in it.
std::optional<std::string> decode_code_page(std::string_view bytes, CodePage page);

}  // namespace mireval::platform
