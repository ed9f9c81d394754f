#include "platform/file_stream.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace mireval::platform {

FileHandle::FileHandle(FileHandle&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNone) ::close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, kNone);
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (handle_ != kNone) ::close(static_cast<int>(handle_));
}

std::expected<OutputFile, OsError> OutputFile::create(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(last_os_error());
  return OutputFile(fd);
}

std::expected<OutputFile, OsError> OutputFile::create_new(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(last_os_error());
  return OutputFile(fd);
}

std::expected<void, OsError> OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error());
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, OsError> OutputFile::close() {
  const int fd = static_cast<int>(std::exchange(handle_, kNone));
  if (fd >= 0 && ::close(fd) != 0) return std::unexpected(last_os_error());
  return {};
}

std::expected<InputFile, OsError> InputFile::open(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO opens at once and can be refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(last_os_error());
  InputFile file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::unexpected(last_os_error());
  if (!S_ISREG(info.st_mode)) return std::unexpected(os_error(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return std::unexpected(last_os_error());
  return file;
}

std::expected<std::size_t, OsError> InputFile::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(last_os_error());
  }
}

}  // namespace mireval::platform
