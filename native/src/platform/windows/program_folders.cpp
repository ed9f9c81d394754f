#include "platform/program_folders.hpp"

namespace mireval::platform {

std::vector<std::filesystem::path> program_files_dirs() {
  return {std::filesystem::path(L"C:\\Program Files"), std::filesystem::path(L"C:\\Program Files (x86)")};
}

}  // namespace mireval::platform
