// Listens for the announcements of changed settings, as Explorer does: "setting-listener READY
// LOG" makes a top-level window that appends the area of every WM_SETTINGCHANGE it gets
// ("Environment", ...) as a line to the file LOG, and a second one on a thread that never takes
// its messages (a hung program, which an announcement must not wait for); then it creates the
// file READY. It ends after five minutes at the latest.
#include <windows.h>

#include <string>
#include <thread>

namespace {

std::wstring log_path;

void append(const std::wstring& text) {
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string line(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), line.data(), size, nullptr, nullptr);
  line += '\n';
  HANDLE file = CreateFileW(log_path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

LRESULT CALLBACK listen(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SETTINGCHANGE) {
    append(lparam != 0 ? reinterpret_cast<const wchar_t*>(lparam) : L"");
    return 0;
  }
  if (message == WM_TIMER) PostQuitMessage(0);
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND make_window(const wchar_t* title) {
  return CreateWindowExW(0, L"MirevalSettingListener", title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  log_path = argv[2];
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = listen;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"MirevalSettingListener";
  RegisterClassW(&window_class);
  HWND window = make_window(L"setting listener");
  if (window == nullptr) return 3;
  std::thread([] {
    make_window(L"hung setting listener");
    Sleep(INFINITE);
  }).detach();
  Sleep(500);
  HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 4;
  CloseHandle(ready);
  SetTimer(window, 1, 5 * 60 * 1000, nullptr);
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  ExitProcess(0);
}
