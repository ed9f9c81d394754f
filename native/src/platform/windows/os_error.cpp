#include <windows.h>

#include "platform/os_error.hpp"
#include "platform/windows/wide.hpp"

namespace mireval::platform {

std::string system_error_message(int code) {
  wchar_t* buffer = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length =
      FormatMessageW(flags, nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return "Unknown error";
  std::wstring text(buffer, length);
  LocalFree(buffer);
  return to_utf8(text);
}

OsError last_os_error() { return os_error(static_cast<int>(GetLastError())); }

OsError folder_in_the_way_error() { return os_error(ERROR_ACCESS_DENIED); }

}  // namespace mireval::platform
