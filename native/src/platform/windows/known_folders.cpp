#include "platform/known_folders.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "mireval/build_settings.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"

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

// The test build lets a variable stand in for a known folder, as HOME and XDG_CONFIG_HOME do on
// Linux, so each test (and each program it starts) gets folders of its own: set, it is the
// folder; set but empty, the folder cannot be found. Release builds always ask the system.
std::optional<std::optional<std::filesystem::path>> test_folder(const char* variable) {
  if constexpr (!settings::kOverridesEnabled) return std::nullopt;
  auto value = env_store::get(variable);
  if (!value) return std::nullopt;
  if (value->empty()) return std::optional<std::filesystem::path>();
  return std::optional<std::filesystem::path>(path_from_text(*value));
}

}  // namespace

std::optional<std::filesystem::path> home_dir() {
  if (auto folder = test_folder("MIREVAL_TEST_PROFILE_DIR")) return *folder;
  return known_folder(FOLDERID_Profile);
}

std::optional<std::filesystem::path> roaming_app_data_dir() {
  if (auto folder = test_folder("MIREVAL_TEST_ROAMING_DIR")) return *folder;
  return known_folder(FOLDERID_RoamingAppData);
}

std::optional<std::filesystem::path> local_app_data_dir() {
  if (auto folder = test_folder("MIREVAL_TEST_LOCAL_DIR")) return *folder;
  return known_folder(FOLDERID_LocalAppData);
}

std::filesystem::path temp_dir() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
  return std::filesystem::path(std::wstring(buffer, length));
}

}  // namespace mireval::platform
