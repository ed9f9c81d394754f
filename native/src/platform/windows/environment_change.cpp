#include "platform/environment_change.hpp"

#include <windows.h>

namespace mireval::platform {
namespace {

// Per window: Explorer answers at once; a window busy for longer is left behind.
constexpr UINT kAnswerTimeoutMs = 500;

}  // namespace

void announce_environment_change() {
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                      SMTO_ABORTIFHUNG | SMTO_NORMAL, kAnswerTimeoutMs, &answer);
}

}  // namespace mireval::platform
