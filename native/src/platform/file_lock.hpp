// An exclusive lock of a file, for work that must take turns with the same work elsewhere in
// this process or in another one: flock on Linux, LockFileEx on Windows. Both lock per open
// file, so two locks of one file exclude each other between threads as between processes, and
// the system ends a lock with its process.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/file_stream.hpp"
#include "platform/os_error.hpp"

namespace mireval::platform {

class FileLock : public FileHandle {
 public:
  // Opens the file (created when missing; its folder must exist) and waits until it holds the
  // lock. `on_wait`, when given, is called once, before the wait, when another holds the lock.
  // The file is never removed: removing it would race with its next user.
  static std::expected<FileLock, OsError> acquire(const std::filesystem::path& path,
                                                  const std::function<void()>& on_wait = {});
  // The same without waiting: none when another holds the lock.
  static std::expected<std::optional<FileLock>, OsError> try_acquire(const std::filesystem::path& path);

  FileLock(FileLock&&) noexcept = default;
  FileLock& operator=(FileLock&&) noexcept = default;
  // Gives the lock up (closing the file would too; Windows is told at once).
  ~FileLock();

 private:
  using FileHandle::FileHandle;
  // Opens the file again and blocks until the lock is ours: flock or LockFileEx, per system.
  static std::expected<FileLock, OsError> wait_for(const std::filesystem::path& path);
};

}  // namespace mireval::platform
