// The environment block that CreateProcessW takes with CREATE_UNICODE_ENVIRONMENT.
#pragma once

#include <string>

#include "platform/environment.hpp"

namespace mireval::platform {

// "NAME=value\0" entries sorted by name (case-insensitively), ended by an extra "\0".
std::wstring environment_block(const Environment& env);

}  // namespace mireval::platform
