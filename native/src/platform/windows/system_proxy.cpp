#include "platform/system_proxy.hpp"

#include <windows.h>

#include "platform/windows/wide.hpp"

namespace mireval::platform {
namespace {

constexpr const wchar_t* kInternetSettings = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

std::optional<DWORD> read_dword(const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

std::string read_text(const wchar_t* name) {
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
      ERROR_SUCCESS) {
    return {};
  }
  std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, name, RRF_RT_REG_SZ, nullptr, buffer.data(), &size) !=
      ERROR_SUCCESS) {
    return {};
  }
  buffer.resize(wcsnlen(buffer.c_str(), buffer.size()));
  return to_utf8(buffer);
}

}  // namespace

std::optional<SystemProxySettings> system_proxy_settings() {
  if (read_dword(L"ProxyEnable").value_or(0) == 0) return std::nullopt;
  SystemProxySettings settings{read_text(L"ProxyServer"), read_text(L"ProxyOverride")};
  if (settings.server.empty()) return std::nullopt;
  return settings;
}

}  // namespace mireval::platform
