/*
 * Maps each target folder to a lock file named by a hash and takes those locks for an install. The
 * lock paths are sorted and stripped of repeats before the first is acquired, and the returned
 * vector owns the locks.
 */
#include "commands/skills/target_locks.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "commands/shared/app_paths.hpp"
#include "platform/os_error.hpp"
#include "platform/path_text.hpp"
#include "platform/sha256.hpp"

namespace mireval::skills {

namespace fs = std::filesystem;

fs::path target_lock_path(const fs::path& canonical_target) {
  platform::Sha256 digest;
  digest.update(platform::path_text(canonical_target));
  return commands::app_data_dir() / "locks" / fmt::format("skill-target-{}.lock", digest.finish_hex());
}

std::expected<std::vector<platform::FileLock>, std::string> lock_targets(const std::vector<fs::path>& canonical_targets,
                                                                         const std::function<void()>& on_wait) {
  std::vector<fs::path> paths;
  for (const auto& target : canonical_targets) paths.push_back(target_lock_path(target));
  // The order is that of the lock paths, so installs given A, B and B, A acquire alike. Sorting
  // also puts equal paths side by side, which std::unique needs; a folder requested twice would
  // otherwise be locked twice.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  std::vector<platform::FileLock> locks;
  for (const auto& path : paths) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return std::unexpected(fmt::format("Failed to lock skills directory: {}", platform::os_error(ec).text()));
    auto lock = platform::FileLock::acquire(path, on_wait);
    if (!lock) return std::unexpected(fmt::format("Failed to lock skills directory: {}", lock.error().text()));
    locks.push_back(std::move(*lock));
  }
  return locks;
}

}  // namespace mireval::skills
