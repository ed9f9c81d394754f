#include "platform/atomic_file.hpp"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/windows/wide.hpp"

namespace mireval::platform {
namespace {

// Follows links (symbolic links, junctions) to the file they finally name, when it exists.
std::filesystem::path final_target(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
  auto resolved = std::filesystem::canonical(path, ec);
  return ec ? path : resolved;
}

}  // namespace

std::expected<void, OsError> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                               const AtomicWriteOptions&) {
  const std::filesystem::path target = final_target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : L".";
  // The temporary file sits in the same folder, so the final move stays on one volume.
  std::filesystem::path temp = folder / (L"." + target.filename().wstring() + L".tmp" +
                                         std::to_wstring(GetCurrentProcessId()) + L"-" +
                                         std::to_wstring(GetCurrentThreadId()));
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error());
  std::size_t written_total = 0;
  while (written_total < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written_total, 1 << 20));
    if (!WriteFile(file, bytes.data() + written_total, chunk, &written, nullptr)) {
      const OsError error = last_os_error();
      CloseHandle(file);
      DeleteFileW(temp.c_str());
      return std::unexpected(error);
    }
    written_total += written;
  }
  // Flush the data before the move, so a crash never leaves the new name on empty content.
  FlushFileBuffers(file);
  CloseHandle(file);
  // ReplaceFileW keeps the existing file's attributes and security; a new file is moved in.
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
      return {};
    }
  }
  if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const OsError error = last_os_error();
    DeleteFileW(temp.c_str());
    return std::unexpected(error);
  }
  return {};
}

}  // namespace mireval::platform
