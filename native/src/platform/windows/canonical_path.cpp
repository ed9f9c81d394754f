#include "platform/canonical_path.hpp"

#include <windows.h>

#include <string>

#include "platform/windows/long_path.hpp"

namespace mireval::platform {
namespace {

// Closes a handle when it goes out of scope.
struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

// The canonical form of the folder above `path` with `path`'s own name, as the folder lists
// it, for when the system cannot name the open file: wine's GetFinalPathNameByHandleW answers
// ERROR_MORE_DATA for every name past MAX_PATH, whatever the buffer. Only an entry that is no
// link may be named so; a link past that length stays unresolved.
std::expected<std::filesystem::path, OsError> canonical_through_folder(const std::filesystem::path& path, DWORD error) {
  std::wstring text = absolute_path(path).native();
  while (text.size() > 3 && text.back() == L'\\') text.pop_back();  // a folder's trailing separator
  const std::filesystem::path absolute(text);
  const std::filesystem::path folder = absolute.parent_path();
  if (folder.empty() || folder == absolute) return std::unexpected(path_error(path, error));
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(system_path(absolute).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return std::unexpected(last_path_error(path));
  FindClose(search);
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return std::unexpected(path_error(path, error));
  auto canonical_folder = canonical_path(folder);
  if (!canonical_folder) return canonical_folder;
  return *canonical_folder / found.cFileName;
}

}  // namespace

std::expected<std::filesystem::path, OsError> canonical_path(const std::filesystem::path& path) {
  if (path.native().find(L'\0') != std::wstring::npos) return std::unexpected(os_error(ERROR_FILE_NOT_FOUND));
  // No access rights are needed to ask for the name; backup semantics let folders be opened;
  // every sharing mode keeps other programs' handles on the file unaffected.
  HandleCloser file{CreateFileW(system_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) return std::unexpected(last_path_error(path));
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(file.handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) {
      const DWORD error = GetLastError();
      if (error == ERROR_MORE_DATA) return canonical_through_folder(path, error);
      return std::unexpected(path_error(path, error));
    }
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
  const DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
    return std::unexpected(os_error(static_cast<int>(error)));
  }
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace mireval::platform
