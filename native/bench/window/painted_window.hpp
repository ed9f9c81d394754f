// The measured programs: the application itself (bin/mireval-agent), or the same start-up and
// window showing the plain bridge test page (this program, started with kPlainWindowArgument).
// Both are watched from inside by the GTK module beside them (gtk_module/window_watch.cpp),
// which asks the page for one report line; nothing of the product changes.
#pragma once

#include <string>

namespace mireval::bench {

enum class Page { App, Plain };

// The hidden argument that makes this program the window with the plain test page.
inline constexpr const char* kPlainWindowArgument = "--plain-window";

// Runs the application's start-up and window with the plain test page; ends the process as the
// application does.
[[noreturn]] void run_plain_window(char* program);

// The query of the first contentful paint: "painted MS PAGE_MS", MS being that moment in
// milliseconds since the Unix epoch and PAGE_MS in milliseconds after the page's navigation
// started.
std::string first_paint_query();

}  // namespace mireval::bench
