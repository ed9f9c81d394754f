#include "webview/win32/view_in_place.hpp"

#include <string>

#include "webview/win32/com.hpp"
#include "webview/win32/page_channel.hpp"

namespace mireval::webview::win32 {
namespace {

// Unknown from a runtime too old to say: counting that as a reload would refuse the start page
// too and leave the window blank.
NavigationKind navigation_kind(ICoreWebView2NavigationStartingEventArgs* args) {
  auto with_kind =
      ComPtr<ICoreWebView2NavigationStartingEventArgs>::share(args).query<ICoreWebView2NavigationStartingEventArgs3>(
          IID_ICoreWebView2NavigationStartingEventArgs3);
  COREWEBVIEW2_NAVIGATION_KIND kind = COREWEBVIEW2_NAVIGATION_KIND_RELOAD;
  if (!with_kind || FAILED(with_kind->get_NavigationKind(&kind))) return NavigationKind::Unknown;
  switch (kind) {
    case COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT: return NavigationKind::NewDocument;
    case COREWEBVIEW2_NAVIGATION_KIND_BACK_OR_FORWARD: return NavigationKind::BackOrForward;
    default: return NavigationKind::Reload;
  }
}

// Unknown counts as the user's.
bool user_initiated(ICoreWebView2NavigationStartingEventArgs* args) {
  BOOL user = TRUE;
  return FAILED(args->get_IsUserInitiated(&user)) || user != FALSE;
}

bool key_down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

void keep_view_in_place(ICoreWebView2Settings* settings) {
  settings->put_IsZoomControlEnabled(FALSE);
  // The view's own menu offers Back and Reload, which would empty the workbench while its
  // sessions keep running; the terminal has a menu of its own.
  settings->put_AreDefaultContextMenusEnabled(FALSE);
  // A swipe would go back a page: the same loss.
  if (auto swipe =
          ComPtr<ICoreWebView2Settings>::share(settings).query<ICoreWebView2Settings6>(IID_ICoreWebView2Settings6)) {
    swipe->put_IsSwipeNavigationEnabled(FALSE);
  }
}

HRESULT take_navigation_keys(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
  COREWEBVIEW2_KEY_EVENT_KIND kind{};
  UINT key = 0;
  if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key))) return S_OK;
  if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN) return S_OK;
  if (is_navigation_key(key, key_down(VK_CONTROL), key_down(VK_MENU))) args->put_Handled(TRUE);
  return S_OK;
}

void guard_navigation(ICoreWebView2NavigationStartingEventArgs* args, bool by_host) {
  if (!allows_navigation(uri_of(args), navigation_kind(args), user_initiated(args), by_host)) args->put_Cancel(TRUE);
}

void refuse_new_window(ICoreWebView2NewWindowRequestedEventArgs* args, const Bridge& bridge) {
  args->put_Handled(TRUE);
  if (std::string uri = uri_of(args); !uri.empty()) bridge.open_new_window(uri);
}

}  // namespace mireval::webview::win32
