// The measured program: the application's own start-up and window, showing either the
// application's page or the plain test page, with a watcher that asks the page, from outside,
// for one report line and hands it to the benchmark. Nothing of the product changes.
#pragma once

#include <string>

namespace mireval::bench {

enum class Page { App, Plain };

// Runs the window as the application does and writes "REPORT\n" to `report_fd` once the page
// answers `query` (a script expression, evaluated every few milliseconds) with a non-empty
// REPORT. Ends the process as the application does.
[[noreturn]] void run_watched_window(Page page, std::string query, int report_fd, char* program);

// The query of the first contentful paint: "painted MS PAGE_MS", MS being that moment in
// milliseconds since the Unix epoch and PAGE_MS in milliseconds after the page's navigation
// started.
std::string first_paint_query();

}  // namespace mireval::bench
