// The command line and the standard output of a console program, alike on every platform.
#pragma once

#include <string>
#include <vector>

namespace mireval::platform {

// The program's arguments (argv[0] first) as UTF-8. On Windows argv holds the ANSI code page,
// so the arguments are taken from the wide command line instead.
std::vector<std::string> program_arguments(int argc, char** argv);

// Standard output and standard error written byte for byte (on Windows: no "\n" to "\r\n").
void use_binary_standard_output();

}  // namespace mireval::platform
