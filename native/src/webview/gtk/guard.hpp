// GTK and WebKit call back into C++ from C: no exception may cross that boundary.
#pragma once

#include <cstdio>
#include <exception>

namespace mireval::webview::gtk {

template <typename Fn>
void guarded(const char* where, Fn&& fn) noexcept {
  try {
    fn();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "webview: %s failed: %s\n", where, e.what());
  } catch (...) {
    std::fprintf(stderr, "webview: %s failed\n", where);
  }
}

}  // namespace mireval::webview::gtk
