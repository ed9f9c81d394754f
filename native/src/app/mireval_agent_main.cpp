// The application's entry: everything happens in run.
#include <cstdio>
#include <cstdlib>

#include "app/startup.hpp"
#include "generated/embedded_page.hpp"

int main(int argc, char** argv) {
  const int code = mireval::app::run(mireval::generated::embedded_page(), mireval::app::parse_startup_options(argc, argv),
                                     mireval::webview::run_application);
  std::fflush(stdout);
  std::fflush(stderr);
  // Nothing is stopped, joined or saved at exit: threads that commands started (installers,
  // terminal readers) are left to the operating system rather than run into destroyed statics.
  std::_Exit(code);
}
