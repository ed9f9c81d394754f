// Handing an address to the system: the user's browser for http and https, the system's
// handler for mailto and tel. The address goes to the system as one argument, never through
// a shell.
#pragma once

#include <expected>
#include <string>

#include "platform/os_error.hpp"

namespace mireval::platform {

std::expected<void, OsError> open_with_system_handler(const std::string& url);

}  // namespace mireval::platform
