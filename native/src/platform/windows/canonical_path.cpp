#include "platform/canonical_path.hpp"

#include <windows.h>

#include <string>

namespace mireval::platform {
namespace {

// Closes a handle when it goes out of scope.
struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

}  // namespace

std::expected<std::filesystem::path, OsError> canonical_path(const std::filesystem::path& path) {
  if (path.native().find(L'\0') != std::wstring::npos) return std::unexpected(os_error(ERROR_FILE_NOT_FOUND));
  // No access rights are needed to ask for the name; backup semantics let folders be opened;
  // every sharing mode keeps other programs' handles on the file unaffected.
  HandleCloser file{CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error());
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(file.handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::unexpected(last_os_error());
    // Too small a buffer: the answer is the size needed, terminating null included.
    if (length >= buffer.size()) {
      buffer.resize(length);
      continue;
    }
    buffer.resize(length);
    return std::filesystem::path(buffer);
  }
}

std::expected<bool, OsError> is_link(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
    return std::unexpected(os_error(static_cast<int>(error)));
  }
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace mireval::platform
