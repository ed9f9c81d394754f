// The application with the bridge test page and the end-to-end test commands.
#include "app/startup.hpp"
#include "generated/test_page.hpp"

int main(int argc, char** argv) {
  mireval::app::run_and_exit(mireval::generated::test_page(), argc, argv, mireval::webview::run_application);
}
