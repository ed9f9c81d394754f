#include "platform/registry.hpp"

#include <windows.h>

#include "platform/windows/wide.hpp"

namespace mireval::platform {
namespace {

struct OpenKey {
  HKEY key = nullptr;
  ~OpenKey() {
    if (key != nullptr) RegCloseKey(key);
  }
};

LSTATUS open_environment(RegistryHive hive, OpenKey& out) {
  if (hive == RegistryHive::CurrentUser) return RegOpenKeyExW(HKEY_CURRENT_USER, L"Environment", 0, KEY_READ, &out.key);
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", 0,
                       KEY_READ, &out.key);
}

std::string type_name(DWORD type) {
  switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_DWORD: return "REG_DWORD";
    case REG_QWORD: return "REG_QWORD";
    case REG_BINARY: return "REG_BINARY";
    default: return "REG_NONE";
  }
}

std::string string_data(const std::vector<BYTE>& data, DWORD size) {
  std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return to_utf8(text);
}

}  // namespace

std::expected<std::optional<RegistryValue>, OsError> read_environment_value(RegistryHive hive, std::string_view name) {
  OpenKey key;
  LSTATUS status = open_environment(hive, key);
  if (status == ERROR_FILE_NOT_FOUND) return std::optional<RegistryValue>{};
  if (status != ERROR_SUCCESS) return std::unexpected(os_error(static_cast<int>(status)));
  const std::wstring wide_name = to_wide(name);
  DWORD type = 0;
  DWORD size = 0;
  status = RegQueryValueExW(key.key, wide_name.c_str(), nullptr, &type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return std::optional<RegistryValue>{};
  if (status != ERROR_SUCCESS) return std::unexpected(os_error(static_cast<int>(status)));
  std::vector<BYTE> data(size + sizeof(wchar_t));
  status = RegQueryValueExW(key.key, wide_name.c_str(), nullptr, &type, data.data(), &size);
  if (status != ERROR_SUCCESS) return std::unexpected(os_error(static_cast<int>(status)));
  return RegistryValue{std::string(name), type_name(type), string_data(data, size)};
}

std::expected<std::vector<RegistryValue>, OsError> read_environment_values(RegistryHive hive) {
  OpenKey key;
  LSTATUS status = open_environment(hive, key);
  if (status == ERROR_FILE_NOT_FOUND) return std::vector<RegistryValue>{};
  if (status != ERROR_SUCCESS) return std::unexpected(os_error(static_cast<int>(status)));
  std::vector<RegistryValue> values;
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384];
    DWORD name_length = 16384;
    DWORD type = 0;
    DWORD size = 0;
    status = RegEnumValueW(key.key, index, name, &name_length, nullptr, &type, nullptr, &size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) return std::unexpected(os_error(static_cast<int>(status)));
    std::vector<BYTE> data(size + sizeof(wchar_t));
    name_length = 16384;
    status = RegEnumValueW(key.key, index, name, &name_length, nullptr, &type, data.data(), &size);
    if (status != ERROR_SUCCESS) return std::unexpected(os_error(static_cast<int>(status)));
    if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
    values.push_back({to_utf8(std::wstring_view(name, name_length)), type_name(type), string_data(data, size)});
  }
  return values;
}

}  // namespace mireval::platform
