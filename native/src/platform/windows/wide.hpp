// UTF-8 <-> UTF-16 conversions for the Windows API.
#pragma once

#include <string>
#include <string_view>

namespace mireval::platform {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

}  // namespace mireval::platform
