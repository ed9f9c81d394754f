// Joining a program and its arguments into one Windows command line, by the rules that the
// Microsoft C runtime uses to split it again. Pure: used on Windows to start processes and
// tested everywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mireval::base {

// Appends one argument: quoted when `force_quotes`, empty, or holding a blank or a tab; a double
// quote inside is preceded by a backslash; the backslashes right before a double quote or
// before the closing quote are doubled.
void append_windows_argument(std::string& line, std::string_view arg, bool force_quotes);

// The program always in double quotes, then each argument after one blank.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

}  // namespace mireval::base
