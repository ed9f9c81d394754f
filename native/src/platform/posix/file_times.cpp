#include "platform/file_times.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace mireval::platform {
namespace {

std::optional<std::uint64_t> unix_ms(const struct statx_timestamp& t) {
  if (t.tv_sec < 0) return std::nullopt;
  return static_cast<std::uint64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

}  // namespace

std::expected<FileTimes, OsError> file_times(const std::filesystem::path& path) {
  // statx is the one call that reports the creation (birth) time; file systems that keep none
  // leave STATX_BTIME out of the answer's mask.
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) {
    return std::unexpected(last_os_error());
  }
  FileTimes times;
  if ((info.stx_mask & STATX_BTIME) != 0) times.created_ms = unix_ms(info.stx_btime);
  if ((info.stx_mask & STATX_MTIME) != 0) times.modified_ms = unix_ms(info.stx_mtime);
  return times;
}

}  // namespace mireval::platform
