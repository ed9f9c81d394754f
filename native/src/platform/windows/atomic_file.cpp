#include "platform/atomic_file.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/windows/atomic_file_steps.hpp"
#include "platform/windows/long_path.hpp"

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
// A name another writer holds is skipped; this many collisions in a row mean something else
// is wrong.
constexpr int kNameAttempts = 16;

// 64 random bits in hex: two writers, in this process or another, never pick the same name.
std::wstring random_part() {
  std::uint64_t bits = 0;
  if (!BCRYPT_SUCCESS(
          BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&bits), sizeof bits, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    // Without the system's generator the name is still unique enough to be created exclusively.
    bits = (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^ GetTickCount64() ^ GetCurrentThreadId();
  }
  wchar_t text[17];
  for (int i = 15; i >= 0; --i, bits >>= 4) text[i] = L"0123456789abcdef"[bits & 0xf];
  text[16] = L'\0';
  return text;
}

// Creates the temporary file beside the target, exclusively: a file that already has the name
// belongs to another writer and is never opened, let alone replaced.
HANDLE create_temp_file(const std::filesystem::path& folder, const std::filesystem::path& target,
                        std::filesystem::path& temp) {
  const AtomicWriteSteps& steps = atomic_write_steps();
  for (int attempt = 1;; ++attempt) {
    const std::wstring part = steps.unique_part ? steps.unique_part() : random_part();
    temp = folder / (L"." + target.filename().wstring() + L".tmp" + part);
    HANDLE file =
        CreateFileW(system_path(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS || attempt == kNameAttempts) return file;
  }
}

bool write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// Whether another program holds `target` open without sharing its deletion: nothing can
// replace it until that program lets go.
bool held_open(const std::wstring& target) {
  HANDLE probe = CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(probe);
  return false;
}

// Puts the finished temporary file in the target's place.
bool move_into_place(const std::filesystem::path& temp_path, const std::filesystem::path& target_path) {
  const std::wstring temp = system_path(temp_path);
  const std::wstring target = system_path(target_path);
  // A held target is not tried: the replacement would fail, and wine's ReplaceFileW leaves a
  // file of its own beside the target each time it does.
  if (held_open(target)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return false;
  }
  // ReplaceFileW keeps the existing file's attributes and security; a new file is moved in.
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
      ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return true;
  }
  return MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// The move's failure, as the user should read it: a target that another program took hold of
// meanwhile is refused as "access denied", which names neither the file nor the reason.
OsError move_error(const std::filesystem::path& target, DWORD code) {
  if ((code == ERROR_ACCESS_DENIED || code == ERROR_UNABLE_TO_REMOVE_REPLACED) && held_open(system_path(target))) {
    code = ERROR_SHARING_VIOLATION;
  }
  return path_error(target, code);
}

}  // namespace

AtomicWriteSteps& atomic_write_steps() {
  static AtomicWriteSteps steps;
  return steps;
}

std::expected<void, OsError> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                               const AtomicWriteOptions&) {
  const AtomicWriteSteps& steps = atomic_write_steps();
  const std::filesystem::path target = final_target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : L".";
  // The temporary file sits in the same folder, so the final move stays on one volume.
  std::filesystem::path temp;
  HANDLE file = create_temp_file(folder, target, temp);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(last_path_error(temp));
  const auto fail = [&](const OsError& error, bool close) -> std::expected<void, OsError> {
    if (close) steps.close(file);
    DeleteFileW(system_path(temp).c_str());
    return std::unexpected(error);
  };
  if (!write_all(file, bytes)) return fail(last_os_error(), true);
  // The data reaches the disk before the move, so a crash never leaves the new name on empty
  // content; a flush or close that fails may have lost data the writes accepted.
  if (!steps.flush(file)) return fail(last_os_error(), true);
  if (!steps.close(file)) return fail(last_os_error(), false);
  for (int attempt = 1;; ++attempt) {
    if (move_into_place(temp, target)) return {};
    const DWORD code = GetLastError();
    if (attempt == kMoveAttempts || !held_by_a_reader(code)) return fail(move_error(target, code), false);
    Sleep(kMovePauseMs);
  }
}

}  // namespace mireval::platform
