#pragma once

#include <string>

namespace mireval::platform {

// The local date and time now, formatted with an strftime pattern (for example "%Y%m%d%H%M%S").
std::string format_local_time_now(const char* pattern);

}  // namespace mireval::platform
