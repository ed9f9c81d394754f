#include "platform/windows/long_path.hpp"

#include <vector>

#include "platform/path_text.hpp"

namespace mireval::platform {
namespace {

// CreateDirectoryW's limit: room for an 8.3 file name in the folder.
constexpr std::size_t kShortPathLimit = MAX_PATH - 12;

bool has_prefix(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

// The absolute form as the system makes it (separators, ".", ".."); empty when it cannot.
std::wstring full_path(const std::wstring& path) {
  std::vector<wchar_t> buffer(path.size() + MAX_PATH);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return {};
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length + 1);  // the answer was the size needed
  }
  return {};
}

}  // namespace

std::wstring system_path(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  if (text.size() < kShortPathLimit || has_prefix(text, L"\\\\?\\") || has_prefix(text, L"\\\\.\\")) return text;
  const std::wstring full = full_path(text);
  if (full.empty() || has_prefix(full, L"\\\\?\\") || has_prefix(full, L"\\\\.\\")) return text;
  // \\server\share\x becomes \\?\UNC\server\share\x.
  if (has_prefix(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::filesystem::path absolute_path(const std::filesystem::path& path) {
  std::wstring full = full_path(path.native());
  return full.empty() ? path : std::filesystem::path(std::move(full));
}

OsError path_error(const std::filesystem::path& path, DWORD code) {
  OsError error = os_error(static_cast<int>(code));
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
    error.message = path_text(path) + " is in use by another program: " + error.message;
  } else if (code == ERROR_FILENAME_EXCED_RANGE) {
    error.message = path_text(path) + ": " + error.message;
  }
  return error;
}

OsError last_path_error(const std::filesystem::path& path) { return path_error(path, GetLastError()); }

}  // namespace mireval::platform
