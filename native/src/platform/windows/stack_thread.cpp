#include "platform/stack_thread.hpp"

#include <windows.h>

#include "platform/os_error.hpp"

namespace mireval::platform {

std::expected<void, std::string> run_on_stack_thread(std::size_t stack_bytes, std::function<void()> body) {
  HANDLE thread = CreateThread(
      nullptr, stack_bytes,
      [](LPVOID data) -> DWORD {
        (*static_cast<std::function<void()>*>(data))();
        return 0;
      },
      &body, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return std::unexpected(last_os_error().text());
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return {};
}

}  // namespace mireval::platform
