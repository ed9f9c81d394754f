// Checks of the texts the page hands over before they are written into configuration files.
#pragma once

#include <string_view>

namespace mireval::config {

// A control character (U+0000 to U+001F, U+007F, U+0080 to U+009F) anywhere in UTF-8 text;
// line breaks and tabs included.
bool has_control_character(std::string_view utf8);

// A mirror address that could add a line to a file or end a quoted value early: a control
// character, a double quote or a backslash.
bool is_unsafe_mirror_address(std::string_view url);

}  // namespace mireval::config
