#include "platform/file_times.hpp"

#include <windows.h>

#include "platform/windows/long_path.hpp"
#include "platform/windows/unique_handle.hpp"

namespace mireval::platform {
namespace {

// 100-nanosecond ticks between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kUnixEpochTicks = 116444736000000000ULL;

std::optional<std::uint64_t> unix_ms(const FILETIME& t) {
  const std::uint64_t ticks = (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  if (ticks < kUnixEpochTicks) return std::nullopt;
  return (ticks - kUnixEpochTicks) / 10'000;
}

}  // namespace

std::expected<FileTimes, OsError> file_times(const std::filesystem::path& path) {
  // Opening the file (not the link) follows links; reading attributes only needs no access
  // right, and backup semantics let a folder be opened as well.
  UniqueHandle file(::CreateFileW(system_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error());
  FILETIME created{}, written{};
  if (!::GetFileTime(file.get(), &created, nullptr, &written)) return std::unexpected(last_os_error());
  return FileTimes{unix_ms(created), unix_ms(written)};
}

}  // namespace mireval::platform
