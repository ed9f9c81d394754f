// The application with the bridge test page and the end-to-end test commands.
#include <cstdio>
#include <cstdlib>

#include "app/startup.hpp"
#include "generated/test_page.hpp"

int main(int argc, char** argv) {
  const int code = mireval::app::run(mireval::generated::test_page(), mireval::app::parse_startup_options(argc, argv),
                                     mireval::webview::run_application);
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}
