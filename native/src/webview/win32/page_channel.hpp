// The rules of the WebView2 backend's page channel that need no Windows API: the local origin,
// the page's messages, the scripts that answer them and the keys the view must not act on.
// Portable, so that they are tested on every platform.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "webview/call.hpp"

namespace mireval::webview::win32 {

// The page's one origin. Plain http (the page keeps its local storage under it, so it never
// changes); the ".localhost" host names no machine and counts as a secure context.
inline constexpr std::string_view kOrigin = "http://mireval.localhost";

// True for the origin itself and every address below it.
bool is_local_uri(std::string_view uri);

// The path of a request to the local origin, query and fragment cut ("" for the origin itself);
// nothing for an address of another origin.
std::optional<std::string> local_request_path(std::string_view uri);

// The address the window opens for the page file `url` (a path into the page files).
std::string start_address(std::string_view url);

// A call of the page: the id its answer names. The message text goes to the bridge as it is.
struct CallMessage {
  std::int64_t id = 0;
};

// Files dragged over the view, as the page's drag events report it.
struct DragMessage {
  enum class Kind { Enter, Over, Drop, Leave };
  Kind kind = Kind::Over;
  Json position = Json{{"x", 0}, {"y", 0}};
};

using PageMessage = std::variant<CallMessage, DragMessage>;

// Reads one message text of the page's channel; the error says why it cannot be answered.
std::expected<PageMessage, std::string> parse_page_message(std::string_view text);

// The window event of a drag ("mireval://drag-enter", ...).
std::string_view drag_event_name(DragMessage::Kind kind);

// The script that hands the page the answer of call `id`; `reply_text` is Bridge::reply_text's
// JSON, which the script carries as a literal.
std::string answer_script(std::int64_t id, std::string_view reply_text);

// `script` wrapped so that it runs only in a document of the local origin.
std::string local_only_script(std::string_view script);

// True for the keys with which the view itself would reload the page, navigate away from it or
// open its own print or find bar over it (a virtual-key code of Windows; whether Ctrl and Alt
// are held down). Shift changes none.
bool is_navigation_key(unsigned virtual_key, bool ctrl, bool alt);

// What a navigation of the view is, as the view reports it; Unknown from a runtime too old to
// report it.
enum class NavigationKind { NewDocument, Reload, BackOrForward, Unknown };

// Whether the view may go where a navigation leads: only to a new document of the local origin,
// opened by this backend (the start page) or by the page's own script. Anything the user starts
// (a reload from a menu, back or forward with the mouse's buttons or a swipe, a link's own
// navigation, a dropped link) would throw the page's state away, and the running terminal
// sessions with it; other origins never get the page's window. The view counts a navigation
// started through its own API as the user's, so `by_host` tells the start page apart; an
// unknown kind counts as a new document, which leaves the user's own navigations refused.
bool allows_navigation(std::string_view uri, NavigationKind kind, bool user_initiated, bool by_host);

}  // namespace mireval::webview::win32
