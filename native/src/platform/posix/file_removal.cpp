#include "platform/file_removal.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace mireval::platform {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Deletes every entry of the folder open as `fd`, and closes it. The names are read first, so
// the listing is not read while it changes.
std::expected<void, OsError> empty_folder(int fd) {
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const OsError failure = last_os_error();
    ::close(fd);
    return std::unexpected(failure);
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int at = ::dirfd(dir);
  std::expected<void, OsError> result;
  for (const std::string& name : names) {
    struct stat status {};
    if (::fstatat(at, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      result = std::unexpected(last_os_error());
      break;
    }
    if (S_ISDIR(status.st_mode)) {
      const int child = ::openat(at, name.c_str(), kFolderFlags);
      if (child < 0) {
        result = std::unexpected(last_os_error());
        break;
      }
      if (result = empty_folder(child); !result) break;
    }
    if (::unlinkat(at, name.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0) {
      result = std::unexpected(last_os_error());
      break;
    }
  }
  ::closedir(dir);
  return result;
}

}  // namespace

std::expected<void, OsError> remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return std::unexpected(last_os_error());
  return {};
}

std::expected<void, OsError> remove_tree(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::unexpected(last_os_error());
  if (!S_ISDIR(status.st_mode)) return remove_file(path);
  const int fd = ::open(path.c_str(), kFolderFlags);
  if (fd < 0) return std::unexpected(last_os_error());
  if (auto emptied = empty_folder(fd); !emptied) return emptied;
  if (::rmdir(path.c_str()) != 0) return std::unexpected(last_os_error());
  return {};
}

}  // namespace mireval::platform
