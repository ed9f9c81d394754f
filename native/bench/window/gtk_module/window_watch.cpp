// A GTK module that bench-window loads into the measured program through GTK_MODULES, so that
// the program measured is the application itself, unchanged. Every few milliseconds it asks the
// page of the program's web view for a report line (the script expression in
// MIREVAL_BENCH_QUERY) and writes the first non-empty answer, with a line end, to the file
// descriptor MIREVAL_BENCH_REPORT_FD. It acts only in the process that the benchmark started
// (whose parent is MIREVAL_BENCH_PARENT), not in the processes that process starts.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

namespace {

// How often the page is asked: the figures come from the page's own clock and entries, so this
// interval only delays the report, never changes it.
constexpr guint kAskEveryMs = 20;

struct Watch {
  std::string query;
  int report_fd = -1;
  bool reported = false;
};

WebKitWebView* find_view() {
  WebKitWebView* view = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it != nullptr && view == nullptr; it = it->next) {
    if (!GTK_IS_BIN(it->data)) continue;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(it->data));
    if (child != nullptr && WEBKIT_IS_WEB_VIEW(child)) view = WEBKIT_WEB_VIEW(child);
  }
  g_list_free(windows);
  return view;
}

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
  if (value == nullptr) return;
  char* text = jsc_value_to_string(value);
  if (!watch.reported && text != nullptr && text[0] != '\0') {
    const std::string line = std::string(text) + "\n";
    watch.reported = write(watch.report_fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  }
  g_free(text);
  g_object_unref(value);
}

gboolean ask_page(gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  if (watch.reported) return G_SOURCE_REMOVE;
  if (WebKitWebView* view = find_view()) {
    webkit_web_view_evaluate_javascript(view, watch.query.c_str(), -1, nullptr, nullptr, nullptr, on_answer, &watch);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
  const char* parent = std::getenv("MIREVAL_BENCH_PARENT");
  const char* fd = std::getenv("MIREVAL_BENCH_REPORT_FD");
  const char* query = std::getenv("MIREVAL_BENCH_QUERY");
  if (parent == nullptr || fd == nullptr || query == nullptr || std::atol(parent) != static_cast<long>(getppid())) {
    return;
  }
  // Lives until the process ends, as the window does.
  auto* watch = new Watch{query, std::atoi(fd)};
  // The programs the window starts (the engine's processes, probes, consoles) keep no copy of
  // the report's pipe, so the benchmark sees its end when the window ends.
  fcntl(watch->report_fd, F_SETFD, FD_CLOEXEC);
  g_timeout_add(kAskEveryMs, ask_page, watch);
}
