#include "platform/known_folders.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace mireval::platform {
namespace {

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
  PWSTR raw = nullptr;
  // Default flags: the folder is looked up, never created.
  const HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &raw);
  if (FAILED(hr) || raw == nullptr) {
    CoTaskMemFree(raw);
    return std::nullopt;
  }
  std::filesystem::path path(raw);
  CoTaskMemFree(raw);
  return path;
}

}  // namespace

std::optional<std::filesystem::path> home_dir() { return known_folder(FOLDERID_Profile); }

std::optional<std::filesystem::path> roaming_app_data_dir() { return known_folder(FOLDERID_RoamingAppData); }

std::filesystem::path temp_dir() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
  return std::filesystem::path(std::wstring(buffer, length));
}

}  // namespace mireval::platform
