// What the host window shows of the backend's window settings, read with Win32 calls.
#pragma once

#include "runtime.hpp"

namespace mireval::webview2_standin {

Json window_facts(HWND window);

}  // namespace mireval::webview2_standin
