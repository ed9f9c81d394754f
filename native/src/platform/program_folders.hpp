// The folders where installers put programs for all users, in the order they are searched.
#pragma once

#include <filesystem>
#include <vector>

namespace mireval::platform {

// Windows: "C:\Program Files", then "C:\Program Files (x86)" (fixed places: the installers we
// look after use them as they are). Linux: the same two names inside the folder that
// MIREVAL_SYSTEM_DRIVE names, which stands in for the system drive; none when it is unset or
// empty.
std::vector<std::filesystem::path> program_files_dirs();

}  // namespace mireval::platform
