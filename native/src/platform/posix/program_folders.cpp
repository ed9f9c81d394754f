#include "platform/program_folders.hpp"

#include "platform/environment.hpp"

namespace mireval::platform {

std::vector<std::filesystem::path> program_files_dirs() {
  auto drive = env_store::get("MIREVAL_SYSTEM_DRIVE");
  if (!drive || drive->empty()) return {};
  const std::filesystem::path root(*drive);
  return {root / "Program Files", root / "Program Files (x86)"};
}

}  // namespace mireval::platform
