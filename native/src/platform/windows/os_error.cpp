#include <windows.h>

#include <cstdio>

#include "base/text.hpp"
#include "platform/os_error.hpp"
#include "platform/windows/system_text.hpp"
#include "platform/windows/wide.hpp"

namespace mireval::platform {

std::optional<std::string> system_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return std::nullopt;
  std::string text = to_utf8(std::wstring_view(buffer, length));
  LocalFree(buffer);
  // The system's texts end in a line end (CR LF), sometimes after a blank.
  return std::string(base::trim(text));
}

std::string hresult_text(HRESULT result) {
  const auto code = static_cast<DWORD>(result);
  auto text = system_text(code);
  if (!text && HRESULT_FACILITY(result) == FACILITY_WIN32) text = system_text(HRESULT_CODE(result));
  char number[16];
  std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(code));
  return "HRESULT " + std::string(number) + " (" + text.value_or("Unknown error") + ")";
}

std::string system_error_message(int code) { return system_text(static_cast<DWORD>(code)).value_or("Unknown error"); }

OsError last_os_error() { return os_error(static_cast<int>(GetLastError())); }

OsError folder_in_the_way_error() { return os_error(ERROR_ACCESS_DENIED); }

}  // namespace mireval::platform
