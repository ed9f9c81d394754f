#include "platform/program_io.hpp"

namespace mireval::platform {

std::vector<std::string> program_arguments(int argc, char** argv) { return {argv, argv + argc}; }

void use_binary_standard_output() {}

}  // namespace mireval::platform
