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

// A reader that opened the target without sharing deletion (the C runtime's streams, another
// program) blocks its replacement only for as long as it reads; the move is tried again
// for a while before the write counts as failed.
bool held_by_a_reader(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}
constexpr int kMoveAttempts = 40;
constexpr DWORD kMovePauseMs = 25;

// Puts the finished temporary file in the target's place.
bool move_into_place(const std::filesystem::path& temp, const std::filesystem::path& target) {
  // ReplaceFileW keeps the existing file's attributes and security; a new file is moved in.
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
      ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return true;
  }
  return MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace

std::expected<void, OsError> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                               const AtomicWriteOptions&) {
  const std::filesystem::path target = final_target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : L".";
  // The temporary file sits in the same folder, so the final move stays on one volume.
  std::filesystem::path temp =
      folder / (L"." + target.filename().wstring() + L".tmp" + std::to_wstring(GetCurrentProcessId()) + L"-" +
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
  for (int attempt = 1;; ++attempt) {
    if (move_into_place(temp, target)) return {};
    const DWORD code = GetLastError();
    if (attempt == kMoveAttempts || !held_by_a_reader(code)) {
      const OsError error = os_error(static_cast<int>(code));
      DeleteFileW(temp.c_str());
      return std::unexpected(error);
    }
    Sleep(kMovePauseMs);
  }
}

}  // namespace mireval::platform
