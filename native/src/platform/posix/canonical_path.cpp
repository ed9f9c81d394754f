#include "platform/canonical_path.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace mireval::platform {

std::expected<std::filesystem::path, OsError> canonical_path(const std::filesystem::path& path) {
  if (path.native().find('\0') != std::string::npos) return std::unexpected(os_error(ENOENT));
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::unexpected(last_os_error());
  std::filesystem::path result(resolved);
  std::free(resolved);
  return result;
}

std::expected<bool, OsError> is_link(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return std::unexpected(last_os_error());
  }
  return S_ISLNK(info.st_mode);
}

}  // namespace mireval::platform
