// The standard texts of HTTP status codes.
#pragma once

#include <string>

namespace mireval::base {

// The standard reason phrase of a status code ("Not Found"), "<unknown status code>" for others.
std::string reason_phrase(int status);
// "404 Not Found": the three-digit code, a blank and its reason phrase.
std::string status_text(int status);

}  // namespace mireval::base
