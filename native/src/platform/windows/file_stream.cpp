#include "platform/file_stream.hpp"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/windows/long_path.hpp"

namespace mireval::platform {
namespace {

constexpr std::size_t kMaxPiece = 1 << 20;

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::expected<std::intptr_t, OsError> open_handle(const std::filesystem::path& path, DWORD access, DWORD share,
                                                  DWORD disposition) {
  HANDLE file =
      CreateFileW(system_path(path).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(last_path_error(path));
  return reinterpret_cast<std::intptr_t>(file);
}

}  // namespace

FileHandle::FileHandle(FileHandle&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNone) CloseHandle(as_handle(handle_));
    handle_ = std::exchange(other.handle_, kNone);
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (handle_ != kNone) CloseHandle(as_handle(handle_));
}

std::expected<OutputFile, OsError> OutputFile::create(const std::filesystem::path& path) {
  auto handle = open_handle(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
  if (!handle) return std::unexpected(handle.error());
  return OutputFile(*handle);
}

std::expected<OutputFile, OsError> OutputFile::create_new(const std::filesystem::path& path) {
  auto handle = open_handle(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW);
  if (!handle) return std::unexpected(handle.error());
  return OutputFile(*handle);
}

std::expected<void, OsError> OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(std::min(bytes.size(), kMaxPiece));
    if (!WriteFile(as_handle(handle_), bytes.data(), piece, &written, nullptr)) return std::unexpected(last_os_error());
    bytes.remove_prefix(written);
  }
  return {};
}

std::expected<void, OsError> OutputFile::close() {
  const std::intptr_t handle = std::exchange(handle_, kNone);
  if (handle != kNone && !CloseHandle(as_handle(handle))) return std::unexpected(last_os_error());
  return {};
}

std::expected<InputFile, OsError> InputFile::open(const std::filesystem::path& path) {
  // Shared for deletion too: a file replaced while it is read (an atomic write) is replaced at
  // once, and this reader goes on with the old contents.
  auto handle = open_handle(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (!handle) return std::unexpected(handle.error());
  InputFile file(*handle);
  // Named pipes and devices ("NUL", "CON") open like files: refuse them.
  if (GetFileType(as_handle(*handle)) != FILE_TYPE_DISK) return std::unexpected(os_error(ERROR_INVALID_PARAMETER));
  return file;
}

std::expected<std::size_t, OsError> InputFile::read(char* buffer, std::size_t size) {
  DWORD read = 0;
  const DWORD piece = static_cast<DWORD>(std::min(size, kMaxPiece));
  if (!ReadFile(as_handle(handle_), buffer, piece, &read, nullptr)) return std::unexpected(last_os_error());
  return read;
}

}  // namespace mireval::platform
