#include "platform/system_open.hpp"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "platform/windows/wide.hpp"

namespace mireval::platform {

std::expected<void, OsError> open_with_system_handler(const std::string& url) {
  const std::wstring wide = to_wide(url);
  // ShellExecuteW answers a value above 32 on success.
  const auto result =
      reinterpret_cast<std::intptr_t>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return {};
  return std::unexpected(last_os_error());
}

}  // namespace mireval::platform
