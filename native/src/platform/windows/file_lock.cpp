#include "platform/file_lock.hpp"

#include <windows.h>

#include "platform/windows/long_path.hpp"

namespace mireval::platform {
namespace {

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Shared for reading, writing and deletion: the lock, not the opening, makes others wait.
HANDLE open_lock_file(const std::filesystem::path& path) {
  return CreateFileW(system_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The first byte, which may be locked whether or not the file holds one. The handle is
// synchronous, so without LOCKFILE_FAIL_IMMEDIATELY this waits until the lock is ours.
BOOL lock_first_byte(HANDLE file, DWORD flags) {
  OVERLAPPED at{};
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, 1, 0, &at);
}

}  // namespace

std::expected<std::optional<FileLock>, OsError> FileLock::try_acquire(const std::filesystem::path& path) {
  HANDLE file = open_lock_file(path);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error());
  FileLock lock(reinterpret_cast<std::intptr_t>(file));
  if (lock_first_byte(file, LOCKFILE_FAIL_IMMEDIATELY)) return lock;
  if (GetLastError() == ERROR_LOCK_VIOLATION) return std::nullopt;
  return std::unexpected(last_os_error());
}

std::expected<FileLock, OsError> FileLock::wait_for(const std::filesystem::path& path) {
  HANDLE file = open_lock_file(path);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error());
  FileLock lock(reinterpret_cast<std::intptr_t>(file));
  if (!lock_first_byte(file, 0)) return std::unexpected(last_os_error());
  return lock;
}

FileLock::~FileLock() {
  if (handle_ == kNone) return;
  OVERLAPPED at{};
  UnlockFileEx(as_handle(handle_), 0, 1, 0, &at);
}

}  // namespace mireval::platform
