// What wine cannot model, by name: each test checks the Windows facility our code relies on
// and, under wine, is skipped with the reason instead. A real Windows run is still needed for them.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/platform_fixtures.hpp"

namespace {

using mireval::test::under_wine;

// A pseudo console with cmd.exe running `command` in it; answers what the console printed within
// a few seconds. Closing the console ends the reading.
struct ConsoleRun {
  bool started = false;
  std::string output;
  HRESULT resize = E_FAIL;
};

ConsoleRun run_in_pseudo_console(std::wstring command) {
  ConsoleRun run;
  HANDLE in_read = nullptr, in_write = nullptr, out_read = nullptr, out_write = nullptr;
  if (!CreatePipe(&in_read, &in_write, nullptr, 0) || !CreatePipe(&out_read, &out_write, nullptr, 0)) return run;
  HPCON console = nullptr;
  if (FAILED(CreatePseudoConsole(COORD{80, 25}, in_read, out_write, 0, &console))) return run;
  CloseHandle(in_read);
  CloseHandle(out_write);

  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::string storage(size, '\0');
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  InitializeProcThreadAttributeList(attributes, 1, 0, &size);
  UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console, sizeof console, nullptr,
                            nullptr);
  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  info.lpAttributeList = attributes;
  PROCESS_INFORMATION pi{};
  run.started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, EXTENDED_STARTUPINFO_PRESENT, nullptr,
                               nullptr, &info.StartupInfo, &pi);
  std::thread reader([&] {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(out_read, buffer, sizeof buffer, &n, nullptr) && n > 0) run.output.append(buffer, n);
  });
  if (run.started) {
    WaitForSingleObject(pi.hProcess, 10000);
    run.resize = ResizePseudoConsole(console, COORD{120, 40});
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ClosePseudoConsole(console);
  reader.join();
  CloseHandle(out_read);
  CloseHandle(in_write);
  DeleteProcThreadAttributeList(attributes);
  return run;
}

TEST(WineLimits, PseudoConsoleShowsTheChildsOutput) {
  if (under_wine()) GTEST_SKIP() << "wine's pseudo console gives output only when wine's own stdout is a terminal";
  auto run = run_in_pseudo_console(L"cmd.exe /C echo mireval-marker");
  ASSERT_TRUE(run.started);
  EXPECT_NE(run.output.find("mireval-marker"), std::string::npos) << run.output;
}

TEST(WineLimits, PseudoConsoleResizes) {
  if (under_wine()) GTEST_SKIP() << "wine does not implement ResizePseudoConsole";
  auto run = run_in_pseudo_console(L"cmd.exe /C echo resize");
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.resize, S_OK);
}

}  // namespace
