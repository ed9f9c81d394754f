#include "platform/folder_listing.hpp"

#include <windows.h>

#include <string>

#include "platform/windows/long_path.hpp"

namespace mireval::platform {

namespace fs = std::filesystem;

namespace {

// Symbolic links and junctions; other reparse points (a cloud file's placeholder, say) are the
// files and folders they stand for.
bool is_link(const WIN32_FIND_DATAW& found) {
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

EntryKind kind_of(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::Missing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Folder : EntryKind::File;
}

// Calls `visit` with each entry of `folder` but "." and ".."; a folder that is empty or gone
// meanwhile has none.
template <typename Visit>
std::expected<void, OsError> for_each_entry(const fs::path& folder, Visit visit) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW(system_path(folder / L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return {};
    return std::unexpected(path_error(folder, error));
  }
  DWORD error = ERROR_SUCCESS;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (auto visited = visit(folder / name, found); !visited) {
      FindClose(search);
      return visited;
    }
  } while (FindNextFileW(search, &found));
  error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return std::unexpected(path_error(folder, error));
  return {};
}

}  // namespace

std::expected<std::vector<FolderEntry>, OsError> list_folder(const fs::path& folder) {
  std::vector<FolderEntry> entries;
  auto listed =
      for_each_entry(folder, [&](const fs::path& path, const WIN32_FIND_DATAW& found) -> std::expected<void, OsError> {
        FolderEntry entry{path, is_link(found), kind_of(found.dwFileAttributes)};
        // What a link leads to: its attributes, links followed.
        if (entry.link) entry.kind = kind_of(GetFileAttributesW(system_path(path).c_str()));
        entries.push_back(std::move(entry));
        return {};
      });
  if (!listed) return std::unexpected(listed.error());
  return entries;
}

}  // namespace mireval::platform
