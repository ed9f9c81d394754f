#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace mireval::platform {
namespace {

// Follows a chain of symbolic links to the file they finally name (which may not exist yet).
std::expected<std::filesystem::path, OsError> final_target(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, ec))) return current;
    auto next = std::filesystem::read_symlink(current, ec);
    if (ec) return std::unexpected(os_error(ec));
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return std::unexpected(os_error(ELOOP));
}

// The mode a new file gets from open(2) with 0666: read the umask without changing it.
mode_t default_new_file_mode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 0644;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::expected<void, OsError> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                               const AtomicWriteOptions& options) {
  auto target = final_target(path);
  if (!target) return std::unexpected(target.error());
  const std::filesystem::path folder = target->has_parent_path() ? target->parent_path() : ".";

  // The existing file's permissions carry over to its replacement.
  struct stat existing {};
  mode_t mode = options.new_file_mode ? static_cast<mode_t>(*options.new_file_mode) : default_new_file_mode();
  if (::stat(target->c_str(), &existing) == 0) mode = existing.st_mode & 07777;

  // The temporary file sits in the same folder, so the rename stays on one file system and is
  // atomic. mkstemp creates it with mode 0600: nobody else can read it before it is complete.
  std::string temp = (folder / ("." + target->filename().native() + ".tmpXXXXXX")).native();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return std::unexpected(last_os_error());
  auto fail = [&](OsError error) -> std::expected<void, OsError> {
    ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(std::move(error));
  };
  if (!write_all(fd, bytes)) return fail(last_os_error());
  if (::fchmod(fd, mode) != 0) return fail(last_os_error());
  // Flush the data before the rename, so a crash never leaves the new name on empty content.
  if (::fsync(fd) != 0) return fail(last_os_error());
  if (::close(fd) != 0) {
    const OsError error = last_os_error();
    ::unlink(temp.c_str());
    return std::unexpected(error);
  }
  if (::rename(temp.c_str(), target->c_str()) != 0) {
    const OsError error = last_os_error();
    ::unlink(temp.c_str());
    return std::unexpected(error);
  }
  // Flush the folder too, so the rename itself survives a crash.
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return {};
}

}  // namespace mireval::platform
