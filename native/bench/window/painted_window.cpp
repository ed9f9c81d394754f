#include "painted_window.hpp"

#include "app/startup.hpp"
#include "generated/test_page.hpp"

namespace mireval::bench {

std::string first_paint_query() {
  // "" while the view still shows the blank document before the page, or before the paint.
  return R"((() => {
  if (location.protocol !== 'app:') return '';
  const paint = performance.getEntriesByName('first-contentful-paint')[0];
  return paint ? `painted ${performance.timeOrigin + paint.startTime} ${paint.startTime}` : '';
})())";
}

void run_plain_window(char* program) {
  char* argv[] = {program, nullptr};
  app::run_and_exit(generated::test_page(), 1, argv, webview::run_application);
}

}  // namespace mireval::bench
