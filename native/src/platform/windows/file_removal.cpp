#include "platform/file_removal.hpp"

#include <windows.h>

namespace mireval::platform {

std::expected<void, OsError> remove_file(const std::filesystem::path& path) {
  if (::DeleteFileW(path.c_str())) return {};
  const OsError failure = last_os_error();
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (failure.code != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
    return std::unexpected(failure);
  }
  if (!::SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
    return std::unexpected(failure);
  }
  if (::DeleteFileW(path.c_str())) return {};
  const OsError retry = last_os_error();
  ::SetFileAttributesW(path.c_str(), attributes);
  return std::unexpected(retry);
}

}  // namespace mireval::platform
