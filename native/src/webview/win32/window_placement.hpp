// Where the main window goes on the monitor it opens on, in the monitor's pixels: the rule
// needs no Windows API, so it is tested on every platform.
#pragma once

namespace mireval::webview::win32 {

struct PixelSize {
  long width = 0;
  long height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct PixelBox {
  long left = 0;
  long top = 0;
  long width = 0;
  long height = 0;
  bool operator==(const PixelBox&) const = default;
};

// The window's outer box, from its outer size as set (`wanted`) and at least (`least`), the
// monitor's work area (the screen without the task bar) and where the system put it. A side
// that does not fit the work area is shrunk to it, but never below `least`; the window is
// centred in the work area when `center` says so, and in any case kept inside it as far as it
// fits, so that its title bar is never above or left of the work area.
PixelBox place_in_work_area(PixelSize wanted, PixelSize least, PixelBox area, bool center, long left, long top);

}  // namespace mireval::webview::win32
