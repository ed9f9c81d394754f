// The GTK 3 + WebKitGTK 4.1 backend: the window, its web view, the bridge's message handler
// and the drain of the outgoing queue on the main loop.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include <memory>
#include <string>

#include "webview/application.hpp"
#include "webview/gtk/app_scheme.hpp"
#include "webview/gtk/channel.hpp"
#include "webview/gtk/gtk_desktop_services.hpp"
#include "webview/gtk/file_drop.hpp"
#include "webview/gtk/guard.hpp"
#include "webview/gtk/view_in_place.hpp"
#include "webview/page_scripts.hpp"
#include "webview/window_location.hpp"

namespace mireval::webview {
namespace {

using gtk::guarded;

constexpr const char* kHandlerName = "mireval";

struct Host {
  const ApplicationSettings* settings = nullptr;
  Bridge* bridge = nullptr;
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* content = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string script;  // the last batch's script, its memory kept for the next
};

// A reply of the page's message handler, answered on the main thread. The reply value is
// made in the JavaScript context of the received message: values of another context crash.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply(webkit_script_message_reply_ref(reply)), context(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(const std::string& text) {
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }

 private:
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

std::string view_uri(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri == nullptr ? "" : uri;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto& host = *static_cast<Host*>(data);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  guarded("a page call", [&] {
    CallOrigin origin{host.settings->window.label, host.view != nullptr && gtk::is_app_uri(view_uri(host.view))};
    std::string text;
    if (jsc_value_is_string(message)) {
      char* chars = jsc_value_to_string(message);
      text = chars;
      g_free(chars);
    }
    if (!origin.local) {
      pending->answer(Bridge::reply_text(error_answer("calls are answered only for the application's own page")));
      return;
    }
    host.bridge->handle_message(text, origin, [pending](std::string answer) { pending->answer(answer); });
  });
  return TRUE;
}

// Tells the queue that the page has run a batch (or failed to: a page that went away).
void on_batch_run(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<OutgoingQueue::BatchDone> done(static_cast<OutgoingQueue::BatchDone*>(data));
  guarded("a batch for the page", [&] {
    if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
      g_object_unref(value);
    }
    (*done)();
  });
}

void drain(Host& host) {
  host.bridge->queue().drain_turn([&host](const std::string& batch, OutgoingQueue::BatchDone done) {
    if (host.view == nullptr) return done();
    // Built in the same buffer each time: a batch can be a megabyte, and fresh memory for it
    // on every turn costs more than the copy.
    build_delivery_script(host.script, batch);
    webkit_web_view_evaluate_javascript(host.view, host.script.data(), static_cast<gssize>(host.script.size()), nullptr,
                                        nullptr, nullptr, on_batch_run, new OutgoingQueue::BatchDone(std::move(done)));
  });
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  gboolean handled = FALSE;
  guarded("a navigation decision", [&] {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Only the application's own origin, never a second window and never another document in
    // the page's place: a stray link or file drop would otherwise take the view away from it. A link meant for a new
    // window is offered to the bridge's rule (the system browser for web addresses) instead.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && uri != nullptr) {
      static_cast<Host*>(data)->bridge->open_new_window(uri);
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || uri == nullptr || !gtk::is_app_uri(uri) ||
        gtk::replaces_the_page(action)) {
      webkit_policy_decision_ignore(decision);
      handled = TRUE;
    }
  });
  return handled;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  guarded("a page load", [&] {
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<Host*>(data)->bridge->reset_page();
  });
}

GdkPixbuf* icon_pixbuf(const Icon& icon) {
  if (icon.size <= 0 || icon.rgba.size() != static_cast<std::size_t>(icon.size) * icon.size * 4) return nullptr;
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.size, icon.size, icon.size * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

// What a single page that never navigates away needs of the engine: no back-forward cache of
// pages it left, and none of the media, audio, WebGL and DNS prefetching that it never uses
// (each keeps memory in the web process once it is on). Nor GPU compositing: the page has no
// layers that need it, and on a machine without a GPU driver the engine's GL painting through
// the software rasteriser holds about 110 MiB more in the web process than painting in memory.
WebKitSettings* page_settings() {
  return webkit_settings_new_with_settings(
      "enable-page-cache", FALSE, "enable-media", FALSE, "enable-mediasource", FALSE, "enable-media-stream", FALSE,
      "enable-encrypted-media", FALSE, "enable-webaudio", FALSE, "enable-webgl", FALSE, "enable-dns-prefetching", FALSE,
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
}

WebKitWebView* make_view(Host& host, bool automation) {
  WebKitSettings* settings = page_settings();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", host.context, "user-content-manager",
                                            host.content, "settings", settings, "is-controlled-by-automation",
                                            automation, nullptr));
  g_object_unref(settings);
  gtk::keep_view_in_place(view);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &host);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &host);
  // A new window that got past the policy decision still gets no view.
  g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
                     guarded("a new window", [&] {
                       const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                       if (uri != nullptr) static_cast<Host*>(data)->bridge->open_new_window(uri);
                     });
                     return static_cast<GtkWidget*>(nullptr);
                   }),
                   &host);
  // The page, or an automation session, may ask the view to close: the window goes with it.
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                     guarded("closing the view", [&] {
                       auto& h = *static_cast<Host*>(data);
                       if (h.window != nullptr) gtk_widget_destroy(h.window);
                     });
                   }),
                   &host);
  return view;
}

void make_window(Host& host, WebKitWebView* view) {
  const WindowSettings& settings = host.settings->window;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, settings.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(settings.width), static_cast<int>(settings.height));
  GdkGeometry hints{};
  hints.min_width = static_cast<int>(settings.min_width);
  hints.min_height = static_cast<int>(settings.min_height);
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window), settings.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), settings.decorations);
  if (settings.center) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  if (settings.maximized) gtk_window_maximize(GTK_WINDOW(window));
  if (GdkPixbuf* icon = icon_pixbuf(host.settings->icon)) {
    gtk_window_set_icon(GTK_WINDOW(window), icon);
    g_object_unref(icon);
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     guarded("closing the window", [&] {
                       auto& h = *static_cast<Host*>(data);
                       h.window = nullptr;
                       h.view = nullptr;
                       gtk_main_quit();
                     });
                   }),
                   &host);
  if (settings.drag_drop) gtk::enable_file_drop(GTK_WIDGET(view), settings.label, *host.bridge);
  host.window = window;
  host.view = view;
  if (settings.visible) {
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(GTK_WIDGET(view));
  }
}

void load_page(Host& host) {
  const std::string location = window_location(host.settings->window.url);
  webkit_web_view_load_uri(host.view, (std::string(gtk::kOrigin) + location).c_str());
}

WebKitWebView* on_create_automation_view(WebKitAutomationSession*, gpointer data) {
  WebKitWebView* view = nullptr;
  guarded("creating the automation view", [&] {
    auto& host = *static_cast<Host*>(data);
    view = make_view(host, true);
    make_window(host, view);
    load_page(host);
  });
  return view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  guarded("an automation session", [&] {
    auto& host = *static_cast<Host*>(data);
    // The session is accepted only when this name equals the browser name it asked for.
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, host.settings->name.c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_automation_view), &host);
  });
}

void add_scripts(Host& host) {
  // Only the application's own origin gets the internal object.
  const char* allow[] = {"app://localhost/*", nullptr};
  const auto add = [&](const std::string& source) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(host.content, script);
    webkit_user_script_unref(script);
  };
  for (const auto& script : page_scripts(host.settings->first_script, gtk::channel_script(), host.bridge->plugins())) {
    add(script);
  }
}

// The page names its fonts as families of Windows and macOS first, none of which this system
// has: the engine would look each of them up for every size and weight before its first paint,
// only to fall back to the system's own. The page takes these instead where they are set
// (docs/bridge.md); what it looks like here stays the same.
void add_system_fonts(Host& host) {
  const char* allow[] = {"app://localhost/*", nullptr};
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
      ":root { --mireval-system-font: sans-serif; --mireval-system-monospace-font: monospace; }",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, allow, nullptr);
  webkit_user_content_manager_add_style_sheet(host.content, sheet);
  webkit_user_style_sheet_unref(sheet);
}

}  // namespace

std::expected<int, std::string> run_application(const ApplicationSettings& settings, Bridge& bridge) {
  if (settings.page == nullptr) return std::unexpected("no page files");
  // The view paints in memory (see page_settings): the engine's buffer sharing through the GPU
  // driver would only hold a GL display and its buffers in this process. Read once, before the
  // first view; a value the user set stays.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return std::unexpected(fmt::format("cannot open the display{}", display == nullptr ? " (DISPLAY is not set)" : ""));
  }
  // Lives until the process ends: callbacks of the loop refer to it to the last moment.
  auto& host = *new Host;
  host.settings = &settings;
  host.bridge = &bridge;
  auto& desktop =
      *new gtk::GtkDesktopServices([&host] { return host.window == nullptr ? nullptr : GTK_WINDOW(host.window); });
  bridge.set_desktop(&desktop);

  const std::string data_dir = settings.data_dir.string();
  const std::string cache_dir = (settings.data_dir / "cache").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                                   "base-cache-directory", cache_dir.c_str(), nullptr);
  host.context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // One local document that stays: no memory cache of resources and pages to go back to.
  webkit_web_context_set_cache_model(host.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  gtk::register_app_scheme(host.context, *settings.page);

  host.content = webkit_user_content_manager_new();
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(host.content, kHandlerName, nullptr)) {
    return std::unexpected("cannot register the page's message handler");
  }
  g_signal_connect(host.content, "script-message-with-reply-received::mireval", G_CALLBACK(on_message), &host);
  add_scripts(host);
  add_system_fonts(host);

  bridge.queue().set_wake([&host] {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          guarded("sending to the page", [&] { drain(*static_cast<Host*>(data)); });
          return G_SOURCE_REMOVE;
        },
        &host, nullptr);
  });

  if (settings.automation) {
    webkit_web_context_set_automation_allowed(host.context, TRUE);
    g_signal_connect(host.context, "automation-started", G_CALLBACK(on_automation_started), &host);
  } else {
    make_window(host, make_view(host, false));
    load_page(host);
  }
  gtk_main();
  return desktop.exit_code();
}

}  // namespace mireval::webview
