// What a finished child process had to say, condensed for a message.
#pragma once

#include <string>

#include "platform/process.hpp"

namespace mireval::env {

// Its standard error decoded as UTF-8 (invalid bytes replaced) and trimmed; when that is
// empty, its standard output decoded and trimmed the same way (which may be empty too).
std::string command_output_text(const platform::ProcessOutput& output);

}  // namespace mireval::env
