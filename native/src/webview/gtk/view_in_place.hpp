// The engine's own ways of moving the view through its history or reloading it, taken away:
// the page is one document that must stay loaded while terminal sessions run behind it.
#pragma once

#include <webkit2/webkit2.h>

namespace mireval::webview::gtk {

// No default context menu (its Back, Forward, Stop and Reload; the page draws its own menus),
// no history moves by the mouse's back and forward buttons, no swipe gestures.
void keep_view_in_place(WebKitWebView* view);

// Whether a navigation that the view was asked for would put another document in the page's
// place: a link that the page let through (a middle click, or one with Ctrl or Shift held, which
// the page's router leaves to the engine), a form sent the browser's way, or a reload. Loads
// that the program asks for itself (the first one, an automation session's) stay allowed.
bool replaces_the_page(WebKitNavigationAction* action);

}  // namespace mireval::webview::gtk
