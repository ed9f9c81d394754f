// The identity of the running process.
#pragma once

#include <cstdint>

namespace mireval::platform {

std::uint32_t current_process_id();

}  // namespace mireval::platform
