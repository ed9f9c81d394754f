/*
 * Takes a snapshot of a window as one JSON object, mostly from Win32 queries. window_facts reads
 * title, geometry, style, DPI and icons, with the helpers above it turning each raw value into
 * JSON. Icons become a size plus a pixel digest, so the window's icons can be compared with the
 * program's own, loaded at the system's icon sizes. What the session's controller and web view
 * hold is added last, and only if they exist.
 */
#include "window_facts.hpp"

#include <string>
#include <vector>

#include "platform/sha256.hpp"
#include "session.hpp"

namespace mireval::webview2_standin {
namespace {

Json size_json(LONG width, LONG height) { return {{"width", width}, {"height", height}}; }

// The icon's pixels drawn at its own size: its size and the digest of its 32-bit rows, so that
// two icons compare by what they show.
Json icon_json(HICON icon) {
  if (!icon) return nullptr;
  ICONINFO info{};
  // GetIconInfo hands out new bitmaps that the caller owns, hence the two DeleteObject calls
  // below; the icon itself stays with whoever passed it in.
  if (!GetIconInfo(icon, &info)) return nullptr;
  BITMAP bitmap{};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  const int width = bitmap.bmWidth;
  // An icon without a colour bitmap keeps its two masks stacked in one bitmap of double height: a
  // 32x64 mask means a 32x32 icon.
  const int height = info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  // A negative height asks for rows from top to bottom.
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  // At 4 bytes a pixel rows need no padding: 32x32 takes 4096 bytes.
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  HDC screen = GetDC(nullptr);
  if (info.hbmColor) GetDIBits(screen, info.hbmColor, 0, height, pixels.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  platform::Sha256 digest;
  digest.update(std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
  return {{"width", width}, {"height", height}, {"pixels_sha256", digest.finish_hex()}};
}

// The program's own icon (resource 1) at `size` pixels, to compare the window's with.
Json program_icon(int size) {
  // Loaded without LR_SHARED, so this handle is ours to destroy, but only after icon_json has read
  // it.
  auto* icon =
      static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
  Json out = icon_json(icon);
  if (icon) DestroyIcon(icon);
  return out;
}

// The window's DPI awareness, where the system has the call (looked up: older systems lack it).
Json dpi_awareness(HWND window) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  using GetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
  using GetAwareness = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
  auto get_context =
      reinterpret_cast<GetContext>(reinterpret_cast<void*>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
  auto get_awareness = reinterpret_cast<GetAwareness>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
  if (!get_context || !get_awareness) return nullptr;
  // The context is an opaque handle, not a value to switch on, so it is converted first.
  // Per-monitor version 2 also comes out as "per-monitor".
  switch (get_awareness(get_context(window))) {
    case DPI_AWARENESS_UNAWARE: return "unaware";
    case DPI_AWARENESS_SYSTEM_AWARE: return "system";
    case DPI_AWARENESS_PER_MONITOR_AWARE: return "per-monitor";
    default: return "unknown";
  }
}

}  // namespace

Json window_facts(HWND window) {
  if (!window || !IsWindow(window)) return {{"exists", false}};
  wchar_t title[512] = {};
  GetWindowTextW(window, title, std::size(title));
  wchar_t class_name[256] = {};
  GetClassNameW(window, class_name, std::size(class_name));
  RECT outer{};
  GetWindowRect(window, &outer);
  RECT client{};
  GetClientRect(window, &client);
  // The frame's share of the outer size, to turn the minimum track size into a client size.
  const LONG frame_width = (outer.right - outer.left) - (client.right - client.left);
  // The client rectangle starts at 0,0. With an outer size of 816x639 and a client of 800x600 the
  // frame is 16x39, so a minimum track size of 656x519 gives a minimum client of 640x480.
  const LONG frame_height = (outer.bottom - outer.top) - (client.bottom - client.top);
  MINMAXINFO limits{};
  // The window's own procedure fills this in before the call returns; fields it leaves alone stay
  // zero.
  SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  MONITORINFO monitor{};
  // GetMonitorInfoW fails unless the size is set beforehand.
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  // These handles remain the window's, so they must not be destroyed here.
  auto* big = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0));
  auto* small = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
  auto* class_icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
  const int big_size = GetSystemMetrics(SM_CXICON);
  const int small_size = GetSystemMetrics(SM_CXSMICON);

  // WS_CAPTION is made of two bits, so it is compared with the whole mask: a border alone would
  // pass a test for non-zero.
  Json facts = {
      {"exists", true},
      {"title", utf8(title)},
      {"class", utf8(class_name)},
      {"outer", rect_json(outer)},
      {"client", size_json(client.right, client.bottom)},
      {"min_track", size_json(limits.ptMinTrackSize.x, limits.ptMinTrackSize.y)},
      {"min_client", size_json(limits.ptMinTrackSize.x - frame_width, limits.ptMinTrackSize.y - frame_height)},
      {"work_area", rect_json(monitor.rcWork)},
      {"visible", IsWindowVisible(window) != FALSE},
      {"foreground", GetForegroundWindow() == window},
      {"caption", (style & WS_CAPTION) == WS_CAPTION},
      {"resizable", (style & WS_THICKFRAME) != 0},
      {"maximizable", (style & WS_MAXIMIZEBOX) != 0},
      {"minimizable", (style & WS_MINIMIZEBOX) != 0},
      {"maximized", IsZoomed(window) != FALSE},
      {"dpi_awareness", dpi_awareness(window)},
      {"dpi", GetDpiForWindow(window)},
      {"icon_big", icon_json(big)},
      {"icon_small", icon_json(small)},
      {"icon_class", icon_json(class_icon)},
      {"program_icon_big", program_icon(big_size)},
      {"program_icon_small", program_icon(small_size)},
  };
  // Without a controller the key is absent, not null.
  if (Controller* controller = session().controller) {
    facts["controller"] = {{"bounds", rect_json(controller->bounds)}, {"visible", controller->visible != FALSE}};
  }
  if (WebView* webview = session().webview) {
    Json flags = Json::object();
    for (const auto& [name, value] : Settings::from(webview->settings.get())->flags) flags[name] = value;
    facts["settings"] = std::move(flags);
  }
  return facts;
}

}  // namespace mireval::webview2_standin
