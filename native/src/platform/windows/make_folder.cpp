#include <windows.h>

#include <system_error>

#include "platform/whole_file.hpp"
#include "platform/windows/long_path.hpp"

namespace mireval::platform {

// Folder by folder through the system's call, which takes paths of any length in the
// extended-length form: the C runtime's folder calls under std::filesystem do not.
std::expected<void, OsError> make_folder(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  const std::wstring path = system_path(folder);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (CreateDirectoryW(path.c_str(), nullptr)) return {};
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) {
      // A folder there already (or a drive's root, which answers "access denied") is what was
      // asked for; a file in the way is not.
      const DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
      if (error == ERROR_ALREADY_EXISTS)
        return std::unexpected(os_error(std::make_error_code(std::errc::not_a_directory)));
      return std::unexpected(path_error(folder, error));
    }
    const std::filesystem::path parent = folder.parent_path();
    if (error != ERROR_PATH_NOT_FOUND || attempt > 0 || parent.empty() || parent == folder) {
      return std::unexpected(path_error(folder, error));
    }
    if (auto made = make_folder(parent); !made) return made;
  }
  return std::unexpected(path_error(folder, ERROR_PATH_NOT_FOUND));
}

}  // namespace mireval::platform
