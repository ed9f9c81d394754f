// Running a child process the way the command bodies run their tools: no console window, empty
// standard input, both outputs captured, in the application's own environment and folder.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "platform/os_error.hpp"
#include "platform/process.hpp"

namespace mireval::commands {

std::expected<platform::ProcessOutput, platform::OsError> run_hidden(std::string program,
                                                                     std::vector<std::string> args);

}  // namespace mireval::commands
