#include "platform/file_removal.hpp"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/windows/long_path.hpp"

namespace mireval::platform {

std::expected<void, OsError> remove_file(const std::filesystem::path& given) {
  const std::wstring path = system_path(given);
  if (::DeleteFileW(path.c_str())) return {};
  const OsError failure = last_path_error(given);
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (failure.code != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
    return std::unexpected(failure);
  }
  if (!::SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
    return std::unexpected(failure);
  }
  if (::DeleteFileW(path.c_str())) return {};
  const OsError retry = last_path_error(given);
  ::SetFileAttributesW(path.c_str(), attributes);
  return std::unexpected(retry);
}

namespace {

// A folder's entries with their attributes, "." and ".." left out.
std::expected<std::vector<WIN32_FIND_DATAW>, OsError> folder_entries(const std::filesystem::path& folder) {
  const std::wstring pattern = system_path(folder / L"*");
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error());
  std::vector<WIN32_FIND_DATAW> entries;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") entries.push_back(found);
  } while (::FindNextFileW(search, &found));
  const OsError ended = last_os_error();
  ::FindClose(search);
  if (ended.code != ERROR_NO_MORE_FILES) return std::unexpected(ended);
  return entries;
}

// Deletes one entry whose attributes are known: a reparse point (link, junction) as itself,
// a real folder with its content.
std::expected<void, OsError> remove_entry(const std::filesystem::path& path, DWORD attributes) {
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!folder) return remove_file(path);
  if (!link) {
    auto entries = folder_entries(path);
    if (!entries) return std::unexpected(entries.error());
    for (const WIN32_FIND_DATAW& entry : *entries) {
      if (auto removed = remove_entry(path / entry.cFileName, entry.dwFileAttributes); !removed) return removed;
    }
  }
  if (!::RemoveDirectoryW(system_path(path).c_str())) return std::unexpected(last_path_error(path));
  return {};
}

}  // namespace

std::expected<void, OsError> remove_tree(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(system_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::unexpected(last_path_error(path));
  return remove_entry(path, attributes);
}

}  // namespace mireval::platform
