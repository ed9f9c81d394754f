// The engine's own ways of moving the view through its history or reloading it, taken away:
// the page is one document that must stay loaded while terminal sessions run behind it.
#pragma once

#include <windows.h>
#include <WebView2.h>

#include "webview/bridge.hpp"

namespace mireval::webview::win32 {

// No default context menu (its Back and Reload; the page draws its own menus), no swipe
// navigation, no zoom.
void keep_view_in_place(ICoreWebView2Settings* settings);

// Takes the keys that reload the page or move through its history (F5, Ctrl+R, Alt+Left, the
// browser keys, ...) from the view.
HRESULT take_navigation_keys(ICoreWebView2AcceleratorKeyPressedEventArgs* args);

// Cancels a navigation that would put another document in the page's place. `by_host`: the
// program itself asked for it (the start page).
void guard_navigation(ICoreWebView2NavigationStartingEventArgs* args, bool by_host);

// Never a second window: the address goes to the bridge's rule (the system browser).
void refuse_new_window(ICoreWebView2NewWindowRequestedEventArgs* args, const Bridge& bridge);

}  // namespace mireval::webview::win32
