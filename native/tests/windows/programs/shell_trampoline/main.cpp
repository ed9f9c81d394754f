// A stand-in for PowerShell in the terminal tests under wine, copied into place as the shell a
// terminal session starts: it starts the real cmd.exe with its console's CONIN$ and CONOUT$ as
// cmd's standard handles and ends with cmd's exit code. wine 8 gives a program started in a
// pseudo console no standard handles (Windows gives it the console's, see wine_limits_test.cpp),
// so cmd started by the product directly would show nothing there; through this program the
// product's whole terminal path runs with a real shell. Its own arguments are ignored.
#include <windows.h>

#include <string>

int wmain() {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                          OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                           OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) return 3;
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 3;
  const std::wstring cmd = std::wstring(system, length) + L"\\cmd.exe";
  std::wstring line = L"\"" + cmd + L"\"";
  STARTUPINFOW info{};
  info.cb = sizeof info;
  info.dwFlags = STARTF_USESTDHANDLES;
  info.hStdInput = in;
  info.hStdOutput = out;
  info.hStdError = out;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(cmd.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &info, &process)) {
    return 4;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
