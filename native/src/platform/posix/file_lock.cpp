#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace mireval::platform {
namespace {

int open_lock_file(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

// flock, not fcntl's record locks: those belong to the process, so its threads would not take
// turns.
std::expected<std::optional<FileLock>, OsError> FileLock::try_acquire(const std::filesystem::path& path) {
  const int fd = open_lock_file(path);
  if (fd < 0) return std::unexpected(last_os_error());
  FileLock lock(fd);
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
  if (errno == EWOULDBLOCK) return std::nullopt;
  return std::unexpected(last_os_error());
}

std::expected<FileLock, OsError> FileLock::wait_for(const std::filesystem::path& path) {
  const int fd = open_lock_file(path);
  if (fd < 0) return std::unexpected(last_os_error());
  FileLock lock(fd);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return std::unexpected(last_os_error());
  }
  return lock;
}

// Closing the descriptor (in ~FileHandle) gives the lock up.
FileLock::~FileLock() = default;

}  // namespace mireval::platform
