#include "webview/gtk/view_in_place.hpp"

namespace mireval::webview::gtk {
namespace {

// GDK's numbers of the mouse's back and forward buttons.
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

// The page has already seen the DOM's contextmenu event; TRUE keeps the engine's menu closed.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }

// Press and release both: the engine would otherwise take the pair as a history move (or, in
// some versions, hand the page a press of the main button).
gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer) {
  return event->button == kBackButton || event->button == kForwardButton ? TRUE : FALSE;
}

}  // namespace

void keep_view_in_place(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), nullptr);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button), nullptr);
  webkit_settings_set_enable_back_forward_navigation_gestures(webkit_web_view_get_settings(view), FALSE);
}

bool replaces_the_page(WebKitNavigationAction* action) {
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return true;
    default: return false;
  }
}

}  // namespace mireval::webview::gtk
