#include "platform/file_identity.hpp"

#include <windows.h>

#include "platform/windows/long_path.hpp"
#include "platform/windows/unique_handle.hpp"

namespace mireval::platform {

std::expected<FileIdentity, OsError> file_identity(const std::filesystem::path& path) {
  UniqueHandle file(::CreateFileW(system_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error());
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandle(file.get(), &info) ||
      !::GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic)) {
    return std::unexpected(last_os_error());
  }
  auto join = [](DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; };
  return FileIdentity{info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
                      join(info.nFileSizeHigh, info.nFileSizeLow), basic.LastWriteTime.QuadPart,
                      basic.ChangeTime.QuadPart};
}

}  // namespace mireval::platform
