// A console program for the terminal tests on Windows, copied into place as the shell a
// terminal session starts. It talks to its console through CONIN$ and CONOUT$ rather than its
// standard handles, since wine gives a program in a pseudo console none (see
// wine_limits_test.cpp); on Windows the two are the same console.
//
// It writes the lines "started {pid}", "in {folder}", "with {arguments, each followed by |}" and
// "probe={MIREVAL_PROBE}", and then answers each line it reads:
//   "exit N"  ends with exit code N
//   "spawn"   starts a copy of itself that waits for ever, and writes "child {pid}"
//   "daemon"  writes "job limits {flags in hex}" of the job it runs in, then starts a waiting copy
//             of itself as a detached daemon would start (no console, a process group of its
//             own), first asking to leave the job ("breakaway refused {error}", or "breakaway
//             {pid}" for a copy it then ends), then without asking ("daemon {pid}")
//   "wait"    waits for ever (until it is killed)
//   "size"    writes "size {columns}x{rows}" of its console's window
//   other     writes "got: {line}"
// The end of its input ends it with exit code 0.
#include <windows.h>

#include <string>

namespace {

HANDLE console_out = INVALID_HANDLE_VALUE;

void say(const std::wstring& text) {
  const std::wstring line = text + L"\r\n";
  DWORD written = 0;
  WriteConsoleW(console_out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

std::wstring variable(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD length = GetEnvironmentVariableW(name, value, 1024);
  return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

// A line of the console's input without its line end; none at the end of the input.
bool read_line(HANDLE in, std::wstring& line) {
  line.clear();
  for (;;) {
    wchar_t c = 0;
    DWORD read = 0;
    if (!ReadConsoleW(in, &c, 1, &read, nullptr) || read == 0) return !line.empty();
    if (c == L'\n') return true;
    if (c != L'\r') line.push_back(c);
  }
}

// Starts a copy of itself that waits for ever; its process id, or 0 with the error in `error`.
// With `probe_only` the copy is ended at once: only whether it could start counts.
DWORD start_waiting_copy(DWORD flags, DWORD& error, bool probe_only = false) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --wait";
  STARTUPINFOW info{};
  info.cb = sizeof info;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &info, &process)) {
    error = GetLastError();
    return 0;
  }
  if (probe_only) TerminateProcess(process.hProcess, 0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return process.dwProcessId;
}

void spawn_waiting_copy() {
  DWORD error = 0;
  const DWORD pid = start_waiting_copy(0, error);
  say(pid == 0 ? L"spawn failed" : L"child " + std::to_wstring(pid));
}

void start_daemon() {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits, sizeof limits, nullptr)) {
    std::wstring hex;
    for (DWORD flags = limits.BasicLimitInformation.LimitFlags; hex.empty() || flags != 0; flags >>= 4) {
      hex.insert(hex.begin(), L"0123456789abcdef"[flags & 0xf]);
    }
    say(L"job limits 0x" + hex);
  } else {
    say(L"job limits unknown " + std::to_wstring(GetLastError()));
  }
  constexpr DWORD kDetached = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
  DWORD error = 0;
  // A copy that left the job would outlive every test: it is ended at once.
  const DWORD breakaway = start_waiting_copy(kDetached | CREATE_BREAKAWAY_FROM_JOB, error, true);
  say(breakaway == 0 ? L"breakaway refused " + std::to_wstring(error) : L"breakaway " + std::to_wstring(breakaway));
  const DWORD daemon = start_waiting_copy(kDetached, error);
  say(daemon == 0 ? L"daemon failed " + std::to_wstring(error) : L"daemon " + std::to_wstring(daemon));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && std::wstring(argv[1]) == L"--wait") {
    Sleep(INFINITE);
    return 0;
  }
  console_out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  HANDLE console_in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (console_out == INVALID_HANDLE_VALUE || console_in == INVALID_HANDLE_VALUE) return 3;
  wchar_t folder[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, folder);
  std::wstring arguments;
  for (int i = 1; i < argc; ++i) arguments += std::wstring(argv[i]) + L"|";
  say(L"started " + std::to_wstring(GetCurrentProcessId()));
  say(L"in " + std::wstring(folder));
  say(L"with " + arguments);
  say(L"probe=" + variable(L"MIREVAL_PROBE"));
  std::wstring line;
  while (read_line(console_in, line)) {
    if (line.rfind(L"exit ", 0) == 0) return _wtoi(line.c_str() + 5);
    if (line == L"spawn") {
      spawn_waiting_copy();
    } else if (line == L"daemon") {
      start_daemon();
    } else if (line == L"size") {
      CONSOLE_SCREEN_BUFFER_INFO info{};
      GetConsoleScreenBufferInfo(console_out, &info);
      say(L"size " + std::to_wstring(info.srWindow.Right - info.srWindow.Left + 1) + L"x" +
          std::to_wstring(info.srWindow.Bottom - info.srWindow.Top + 1));
    } else if (line == L"wait") {
      Sleep(INFINITE);
    } else {
      say(L"got: " + line);
    }
  }
  return 0;
}
