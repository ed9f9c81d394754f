// The application's entry: everything happens in run.
#include "app/startup.hpp"
#include "generated/embedded_page.hpp"

int main(int argc, char** argv) {
  mireval::app::run_and_exit(mireval::generated::embedded_page(), argc, argv, mireval::webview::run_application);
}
