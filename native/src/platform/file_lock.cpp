#include "platform/file_lock.hpp"

namespace mireval::platform {

// Tried first without waiting, so that `on_wait` is told only when another holds the lock.
std::expected<FileLock, OsError> FileLock::acquire(const std::filesystem::path& path,
                                                   const std::function<void()>& on_wait) {
  auto tried = try_acquire(path);
  if (!tried) return std::unexpected(tried.error());
  if (*tried) return std::move(**tried);
  if (on_wait) on_wait();
  return wait_for(path);
}

}  // namespace mireval::platform
