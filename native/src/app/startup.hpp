// run: the process from its entry to the running event loop. It registers the plug-ins, the
// managed state and the command handler, builds ApplicationContext on a thread with an 8 MiB
// stack, and hands both to the web-view framework, which opens the window "main" and runs
// the event loop. Any failure of start-up ends in exit code 101 after a text on stderr.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "app/application_context.hpp"
#include "webview/application.hpp"

namespace mireval::app {

struct StartupOptions {
  bool automation = false;  // allow a WebDriver session (--automation)
  // Every argument after the program's name, as given: a restart passes them on.
  std::vector<std::string> arguments;
};

// The framework operation that opens the window and runs the loop (the GTK backend's
// webview::run_application; tests give a fake).
using RunApplication =
    std::function<std::expected<int, std::string>(const webview::ApplicationSettings&, webview::Bridge&)>;

// Reads the options from the command line: "--automation"; other arguments are only kept.
StartupOptions parse_startup_options(int argc, char** argv);

// Answers the process exit code: the event loop's, or 101 after a failure of start-up.
int run(webview::EmbeddedPageTable page, const StartupOptions& options, const RunApplication& run_application);

// The whole of a program's main: run with the command line's options, then end the process
// with its code at once. Nothing is stopped, joined or saved at exit: threads that commands
// started (installers, terminal readers) are left to the operating system rather than run
// into destroyed statics.
[[noreturn]] void run_and_exit(webview::EmbeddedPageTable page, int argc, char** argv,
                               const RunApplication& run_application);

}  // namespace mireval::app
