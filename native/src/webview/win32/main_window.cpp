#include "webview/win32/main_window.hpp"

#include <cmath>
#include <memory>

#include "platform/os_error.hpp"
#include "platform/windows/wide.hpp"
#include "webview/win32/com.hpp"
#include "webview/win32/window_placement.hpp"

namespace mireval::webview::win32 {
namespace {

constexpr wchar_t kClassName[] = L"MirevalAgentWindow";
// The icon group of the program file (its resource script).
constexpr int kIconResource = 1;

struct WindowState {
  WindowSettings settings;
  MainWindowEvents events;
};

DWORD window_style(const WindowSettings& settings) {
  if (!settings.decorations) return WS_POPUP | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  DWORD style = WS_OVERLAPPEDWINDOW;
  if (!settings.resizable) style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
  return style;
}

int scaled(double logical, UINT dpi) { return static_cast<int>(std::lround(logical * dpi / USER_DEFAULT_SCREEN_DPI)); }

// The outer size of a window whose client area is `width` by `height` logical pixels.
SIZE outer_size(HWND window, double width, double height) {
  const UINT dpi = GetDpiForWindow(window);
  RECT rect{0, 0, scaled(width, dpi), scaled(height, dpi)};
  AdjustWindowRectExForDpi(&rect, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), dpi);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// The settings' size where it fits the work area of the monitor the window opens on (at that
// monitor's scale: 1366 by 768 logical pixels are 2049 by 1152 at 150 %), else as much of it as
// fits, never below the minimum size.
void place(HWND window, const WindowSettings& settings) {
  const SIZE size = outer_size(window, settings.width, settings.height);
  const SIZE least = outer_size(window, settings.min_width, settings.min_height);
  RECT current{};
  GetWindowRect(window, &current);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  const PixelBox box = place_in_work_area(PixelSize{size.cx, size.cy}, PixelSize{least.cx, least.cy},
                                          PixelBox{work.left, work.top, work.right - work.left, work.bottom - work.top},
                                          settings.center, current.left, current.top);
  SetWindowPos(window, nullptr, box.left, box.top, box.width, box.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The title bar's and the task bar's icons drawn for `dpi`: each monitor's scale has its own
// sizes, so they are loaded again when the window moves to a monitor of another scale. The
// icons they replace are destroyed, since LoadImageW made them for this window alone.
void set_icons(HWND window, UINT dpi) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const auto load = [&](int metric_x, int metric_y) {
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                         GetSystemMetricsForDpi(metric_x, dpi), GetSystemMetricsForDpi(metric_y, dpi),
                                         LR_DEFAULTCOLOR));
  };
  const auto replace = [&](WPARAM which, HICON icon) {
    if (icon == nullptr) return;
    const LRESULT old = SendMessageW(window, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
    if (old != 0) DestroyIcon(reinterpret_cast<HICON>(old));
  };
  replace(ICON_BIG, load(SM_CXICON, SM_CYICON));
  replace(ICON_SMALL, load(SM_CXSMICON, SM_CYSMICON));
}

LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam, WindowState& state) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      if (state.settings.min_width > 0 || state.settings.min_height > 0) {
        const SIZE least = outer_size(window, state.settings.min_width, state.settings.min_height);
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize.x = least.cx;
        info->ptMinTrackSize.y = least.cy;
      }
      return 0;
    }
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      // The new scale is in both words of wparam (the same for x and y).
      set_icons(window, HIWORD(wparam));
      return 0;
    }
    case WM_SIZE: {
      RECT client{};
      GetClientRect(window, &client);
      if (state.events.resized) state.events.resized(client);
      return 0;
    }
    case WM_MOVE:
    case WM_MOVING:
      if (state.events.moved) state.events.moved();
      break;
    case WM_SETFOCUS:
      if (state.events.focused) state.events.focused();
      return 0;
    case WM_DESTROY: {
      const int code = state.events.closed ? state.events.closed() : 0;
      PostQuitMessage(code);
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* state = reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (state == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  LRESULT result = 0;
  bool answered = false;
  guarded_call("a message of the window", [&]() -> HRESULT {
    result = handle(window, message, wparam, lparam, *state);
    answered = true;
    return S_OK;
  });
  return answered ? result : DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

std::expected<HWND, std::string> create_main_window(const WindowSettings& settings, MainWindowEvents events) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kClassName;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
  window_class.hIconSm =
      static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return std::unexpected("cannot register the window class: " + platform::last_os_error().text());
  }
  auto state = std::make_unique<WindowState>(WindowState{settings, std::move(events)});
  HWND window =
      CreateWindowExW(0, kClassName, platform::to_wide(settings.title).c_str(), window_style(settings), CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, state.get());
  if (window == nullptr) return std::unexpected("cannot create the window: " + platform::last_os_error().text());
  // Lives as long as the window's messages may come, which is to the end of the process.
  state.release();
  set_icons(window, GetDpiForWindow(window));
  place(window, settings);
  if (settings.visible) {
    ShowWindow(window, settings.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    SetForegroundWindow(window);
    SetFocus(window);
  }
  return window;
}

}  // namespace mireval::webview::win32
