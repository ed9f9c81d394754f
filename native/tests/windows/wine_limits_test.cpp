// What wine cannot model, by name: each test runs the product's own path through the Windows
// facility it relies on and, under wine, is skipped with the reason instead. A real Windows run
// is still needed for them.
//
// The pseudo console itself works under wine: a program that opens CONIN$ and CONOUT$ is shown
// and takes input (terminal_test.cpp). What differs is the standard handles. A program is started
// in the console with STARTF_USESTDHANDLES and no handles, so that it never inherits ours;
// Windows then gives it the console's own handles, while wine 8 connects it to the console but
// leaves its standard handles empty (and without the flag hands it our own handles instead).
// Shells and agents write to their standard output, so under wine they show nothing.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/environment.hpp"
#include "platform/pty.hpp"
#include "support/platform_fixtures.hpp"

namespace {

using namespace mireval;
using mireval::test::under_wine;

// cmd.exe in a console of the platform layer, run as a terminal session runs its shell: its
// output up to the console's end, and what resizing the console answered.
struct ConsoleRun {
  std::string output;
  std::expected<void, std::string> resized;
};

ConsoleRun run_in_console(const std::vector<std::string>& args) {
  ConsoleRun run;
  auto console = platform::open_pseudo_console(platform::PtySize{24, 80});
  if (!console) {
    run.resized = std::unexpected(console.error());
    return run;
  }
  auto reader = (*console)->take_reader();
  platform::PtyCommand command;
  command.program = "cmd";
  command.args = args;
  command.env = platform::env_store::snapshot();
  auto child = (*console)->spawn(command);
  if (!child || !reader) {
    run.resized = std::unexpected(child ? reader.error() : child.error());
    return run;
  }
  run.resized = (*console)->resize(platform::PtySize{40, 120});
  // The console closes when cmd has ended, which ends the output.
  char buffer[4096];
  for (;;) {
    auto n = (*reader)->read(buffer, sizeof buffer);
    if (!n || *n == 0) break;
    run.output.append(buffer, *n);
  }
  return run;
}

TEST(WineLimits, WhatTheShellWritesToItsStandardOutputIsShown) {
  if (under_wine()) {
    GTEST_SKIP() << "wine 8 gives a program in a pseudo console no standard handles (Windows gives it the "
                    "console's): only what it writes to CONOUT$ is shown";
  }
  const auto run = run_in_console({"/C", "echo mireval-marker"});
  EXPECT_NE(run.output.find("mireval-marker"), std::string::npos) << run.output;
}

TEST(WineLimits, TheConsoleResizes) {
  if (under_wine()) GTEST_SKIP() << "wine 8 does not implement ResizePseudoConsole (it answers E_NOTIMPL)";
  const auto run = run_in_console({"/C", "echo resize"});
  EXPECT_TRUE(run.resized) << run.resized.error();
}

}  // namespace
