#include "platform/file_removal.hpp"

#include <unistd.h>

namespace mireval::platform {

std::expected<void, OsError> remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return std::unexpected(last_os_error());
  return {};
}

}  // namespace mireval::platform
