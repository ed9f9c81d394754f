// The measured program: the application's own start-up and window, showing either the
// application's page or the plain test page, with a watcher that tells the benchmark when
// the page first painted. Nothing of the product changes: the watcher only reads the page's
// paint timing from outside.
#pragma once

namespace mireval::bench {

enum class Page { App, Plain };

// Runs the window as the application does and writes "painted MS PAGE_MS\n" to `report_fd`
// once the page has its first contentful paint, MS being that moment in milliseconds since
// the Unix epoch and PAGE_MS in milliseconds after the page's navigation started. Ends the
// process as the application does.
[[noreturn]] void run_painted_window(Page page, int report_fd, char* program);

}  // namespace mireval::bench
