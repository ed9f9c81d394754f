// Joining a program and its arguments into one Windows command line, by the rules that the
// Microsoft C runtime uses to split it again. Pure: used on Windows to start processes and
// tested everywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mireval::base {

// The program always in double quotes, then each argument after one blank.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

}  // namespace mireval::base
