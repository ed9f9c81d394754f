#include "webview/win32/page_channel.hpp"

#include "webview/window_location.hpp"

namespace mireval::webview::win32 {
namespace {

// Virtual-key codes of Windows.
constexpr unsigned kKeyF = 0x46;
constexpr unsigned kKeyP = 0x50;
constexpr unsigned kKeyR = 0x52;
constexpr unsigned kF5 = 0x74;
constexpr unsigned kHome = 0x24;
constexpr unsigned kLeft = 0x25;
constexpr unsigned kRight = 0x27;
constexpr unsigned kBrowserBack = 0xA6;
constexpr unsigned kBrowserForward = 0xA7;
constexpr unsigned kBrowserRefresh = 0xA8;
constexpr unsigned kBrowserHome = 0xAC;

std::optional<DragMessage::Kind> drag_kind(const std::string& name) {
  if (name == "enter") return DragMessage::Kind::Enter;
  if (name == "over") return DragMessage::Kind::Over;
  if (name == "drop") return DragMessage::Kind::Drop;
  if (name == "leave") return DragMessage::Kind::Leave;
  return std::nullopt;
}

Json drag_position(const Json& message) {
  auto it = message.find("position");
  if (it == message.end() || !it->is_object()) return Json{{"x", 0}, {"y", 0}};
  const auto coordinate = [&](const char* key) -> Json {
    auto value = it->find(key);
    return value != it->end() && value->is_number() ? *value : Json(0);
  };
  return Json{{"x", coordinate("x")}, {"y", coordinate("y")}};
}

}  // namespace

bool is_local_uri(std::string_view uri) {
  if (uri.substr(0, kOrigin.size()) != kOrigin) return false;
  const std::string_view rest = uri.substr(kOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::optional<std::string> local_request_path(std::string_view uri) {
  if (!is_local_uri(uri)) return std::nullopt;
  std::string_view rest = uri.substr(kOrigin.size());
  rest = rest.substr(0, rest.find_first_of("?#"));
  return std::string(rest);
}

std::string start_address(std::string_view url) { return std::string(kOrigin) + window_location(url); }

std::expected<PageMessage, std::string> parse_page_message(std::string_view text) {
  if (json_too_deep(text)) return std::unexpected("nested too deeply");
  const Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return std::unexpected("not a JSON object");
  if (auto drag = message.find("drag"); drag != message.end()) {
    const auto kind = drag->is_string() ? drag_kind(drag->get<std::string>()) : std::nullopt;
    if (!kind) return std::unexpected("unknown drag message");
    return DragMessage{*kind, drag_position(message)};
  }
  auto id = message.find("id");
  if (id == message.end() || !id->is_number_integer() || id->get<std::int64_t>() <= 0) {
    return std::unexpected("a call without a positive integer id");
  }
  return CallMessage{id->get<std::int64_t>()};
}

std::string_view drag_event_name(DragMessage::Kind kind) {
  switch (kind) {
    case DragMessage::Kind::Enter: return "mireval://drag-enter";
    case DragMessage::Kind::Over: return "mireval://drag-over";
    case DragMessage::Kind::Drop: return "mireval://drag-drop";
    case DragMessage::Kind::Leave: break;
  }
  return "mireval://drag-leave";
}

std::string answer_script(std::int64_t id, std::string_view reply_text) {
  std::string script = "window.__MIREVAL_INTERNALS__.answer(";
  script.append(std::to_string(id)).append(",").append(reply_text).append(")");
  return script;
}

std::string local_only_script(std::string_view script) {
  std::string wrapped = "if (window.location.origin === '";
  wrapped.append(kOrigin).append("') {\n").append(script).append("\n}\n");
  return wrapped;
}

bool is_navigation_key(unsigned virtual_key, bool ctrl, bool alt) {
  switch (virtual_key) {
    case kF5:
    case kBrowserBack:
    case kBrowserForward:
    case kBrowserRefresh:
    case kBrowserHome: return true;
    case kKeyF:
    case kKeyP:
    case kKeyR: return ctrl && !alt;
    case kLeft:
    case kRight:
    case kHome: return alt && !ctrl;
    default: return false;
  }
}

bool allows_navigation(std::string_view uri, NavigationKind kind, bool user_initiated, bool by_host) {
  const bool new_document = kind == NavigationKind::NewDocument || kind == NavigationKind::Unknown;
  return is_local_uri(uri) && new_document && (by_host || !user_initiated);
}

}  // namespace mireval::webview::win32
