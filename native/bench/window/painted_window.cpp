#include "painted_window.hpp"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <string>

#include "app/startup.hpp"
#include "generated/embedded_page.hpp"
#include "generated/test_page.hpp"
#include "webview/gtk/guard.hpp"

namespace mireval::bench {
namespace {

// How often the page is asked; the figure comes from the page's own paint entry, so this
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
  webview::gtk::guarded("reading the paint time", [&] {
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
  });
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

std::string first_paint_query() {
  // "" while the view still shows the blank document before the page, or before the paint.
  return R"((() => {
  if (location.protocol !== 'app:') return '';
  const paint = performance.getEntriesByName('first-contentful-paint')[0];
  return paint ? `painted ${performance.timeOrigin + paint.startTime} ${paint.startTime}` : '';
})())";
}

void run_watched_window(Page page, std::string query, int report_fd, char* program) {
  // Lives until the process ends, as the window does.
  auto* watch = new Watch{std::move(query), report_fd};
  g_timeout_add(kAskEveryMs, ask_page, watch);
  char* argv[] = {program, nullptr};
  app::run_and_exit(page == Page::App ? generated::embedded_page() : generated::test_page(), 1, argv,
                    webview::run_application);
}

}  // namespace mireval::bench
