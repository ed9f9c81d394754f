// The session: the page script, the instance count, and the player of the page's steps.
#include "session.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "platform/sha256.hpp"
#include "platform/windows/wide.hpp"
#include "window_facts.hpp"

namespace mireval::webview2_standin {
namespace {

std::string read_whole(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string out;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) out.append(buffer, read);
  CloseHandle(file);
  return out;
}

// "*" stands for any run of characters, as in the runtime's resource filters.
bool wildcard_match(std::wstring_view pattern, std::wstring_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == L'*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip)
      if (wildcard_match(pattern.substr(1), text.substr(skip))) return true;
    return false;
  }
  return !text.empty() && pattern.front() == text.front() && wildcard_match(pattern.substr(1), text.substr(1));
}

// The page's origin: scheme and host of the start address.
std::wstring origin_of(const std::wstring& uri) {
  const std::size_t scheme = uri.find(L"://");
  if (scheme == std::wstring::npos) return uri;
  const std::size_t path = uri.find(L'/', scheme + 3);
  return path == std::wstring::npos ? uri : uri.substr(0, path);
}

COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_named(const std::string& name) {
  if (name == "document") return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
  if (name == "script") return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT;
  if (name == "stylesheet") return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET;
  if (name == "image") return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE;
  if (name == "fetch") return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH;
  return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER;
}

// A step that waits longer than its "timeout_ms" (by default a minute) ends the script with
// "wait-timeout": the test then fails with the log at once instead of at its guard.
constexpr ULONGLONG kDefaultWaitMs = 60000;

struct Player {
  const Json* steps = nullptr;
  std::size_t next = 0;
  // The step under way: answers true once it is done.
  std::function<bool()> waiting;
  const Json* waiting_step = nullptr;
  ULONGLONG waiting_since = 0;
  bool wake_pending = false;
  bool finished = false;
  UINT64 navigation_id = 0;
};

Player& player() {
  static Player instance;
  return instance;
}

std::string read_stream(IStream* stream) {
  std::string out;
  if (!stream) return out;
  LARGE_INTEGER start{};
  stream->lpVtbl->Seek(stream, start, STREAM_SEEK_SET, nullptr);
  char buffer[65536];
  for (;;) {
    ULONG read = 0;
    const HRESULT hr = stream->lpVtbl->Read(stream, buffer, sizeof buffer, &read);
    out.append(buffer, read);
    if (FAILED(hr) || read == 0) break;
  }
  return out;
}

void log_served(const std::wstring& uri, const PendingResource& pending) {
  Json line = {{"uri", utf8(uri)}, {"intercepted", true}};
  if (!pending.response) {
    line["status"] = nullptr;
    log_event("served", std::move(line));
    return;
  }
  Response* response = Response::from(pending.response.get());
  const std::string bytes = read_stream(response->content.get());
  platform::Sha256 digest;
  digest.update(bytes);
  Json headers = Json::object();
  for (const auto& [name, value] : *response->headers) headers[utf8(name)] = utf8(value);
  line["status"] = response->status;
  line["reason"] = utf8(response->reason);
  line["headers"] = std::move(headers);
  line["bytes"] = bytes.size();
  line["sha256"] = digest.finish_hex();
  log_event("served", std::move(line));
}

// Asks the backend for `uri` as the page would; the step is done once it has answered.
std::function<bool()> request(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  WebView* webview = session().webview;
  bool filtered = false;
  for (const auto& filter : webview->resource_filters) filtered = filtered || wildcard_match(filter, uri);
  if (!filtered) {
    log_event("served", {{"uri", utf8(uri)}, {"intercepted", false}});
    return nullptr;
  }
  auto pending = std::make_shared<PendingResource>();
  auto args = ResourceRequestedArgs::make(Request::make(uri, L"GET"), context, pending);
  raise<ICoreWebView2WebResourceRequestedEventHandler>(
      webview->events, "WebResourceRequested", reinterpret_cast<ICoreWebView2*>(webview->get()),
      reinterpret_cast<ICoreWebView2WebResourceRequestedEventArgs*>(args.get()));
  return [pending, uri, args] {
    if (pending->deferred && !*pending->completed) return false;
    log_served(uri, *pending);
    return true;
  };
}

COREWEBVIEW2_NAVIGATION_KIND navigation_kind_named(const std::string& name) {
  if (name == "reload") return COREWEBVIEW2_NAVIGATION_KIND_RELOAD;
  if (name == "back-or-forward") return COREWEBVIEW2_NAVIGATION_KIND_BACK_OR_FORWARD;
  return COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT;
}

// NavigationStarting as the runtime raises it; answers whether the backend let it go on.
bool navigation_starting(const std::wstring& uri, bool user,
                         COREWEBVIEW2_NAVIGATION_KIND kind = COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT) {
  WebView* webview = session().webview;
  auto args =
      NavigationStartingArgs::make(uri, ++player().navigation_id, user, kind, session().reports_navigation_kind);
  raise<ICoreWebView2NavigationStartingEventHandler>(
      webview->events, "NavigationStarting", reinterpret_cast<ICoreWebView2*>(webview->get()),
      reinterpret_cast<ICoreWebView2NavigationStartingEventArgs*>(args.get()));
  const bool cancelled = NavigationStartingArgs::from(args.get())->cancel != FALSE;
  log_event("navigation",
            {{"uri", utf8(uri)}, {"user", user}, {"kind", static_cast<int>(kind)}, {"cancelled", cancelled}});
  return !cancelled;
}

// A document loaded into the view as the runtime loads one (the start page, or another that a
// navigation step let through): NavigationStarting, ContentLoading, the document's request and
// NavigationCompleted once the backend has answered it.
std::function<bool()> load_document(const std::wstring& uri, bool user, COREWEBVIEW2_NAVIGATION_KIND kind) {
  if (!navigation_starting(uri, user, kind)) return nullptr;
  WebView* webview = session().webview;
  auto* sender = reinterpret_cast<ICoreWebView2*>(webview->get());
  auto loading = ContentLoadingArgs::make(player().navigation_id);
  raise<ICoreWebView2ContentLoadingEventHandler>(
      webview->events, "ContentLoading", sender,
      reinterpret_cast<ICoreWebView2ContentLoadingEventArgs*>(loading.get()));
  auto served = request(uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
  const UINT64 id = player().navigation_id;
  return [served, sender, id] {
    if (served && !served()) return false;
    auto completed = NavigationCompletedArgs::make(id, true, 200);
    raise<ICoreWebView2NavigationCompletedEventHandler>(
        session().webview->events, "NavigationCompleted", sender,
        reinterpret_cast<ICoreWebView2NavigationCompletedEventArgs*>(completed.get()));
    return true;
  };
}

// The runtime reports a navigation started through its Navigate call as the user's.
std::function<bool()> load_start_page() {
  return load_document(session().start_uri, true, COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT);
}

void post_message(const Json& step) {
  WebView* webview = session().webview;
  auto args = WebMessageArgs::make();
  WebMessageArgs* message = WebMessageArgs::from(args.get());
  const Json& value = step.at("message");
  message->json = wide(value.dump());
  if (value.is_string()) message->text = wide(value.get<std::string>());
  message->source = step.contains("source") ? wide(step["source"].get<std::string>()) : session().start_uri;
  if (step.contains("files"))
    for (const auto& path : step["files"]) message->files.push_back(wide(path.get<std::string>()));
  log_event("page-message", {{"source", utf8(message->source)}, {"message", value}, {"files", message->files.size()}});
  raise<ICoreWebView2WebMessageReceivedEventHandler>(
      webview->events, "WebMessageReceived", reinterpret_cast<ICoreWebView2*>(webview->get()),
      reinterpret_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args.get()));
}

void new_window(const std::wstring& uri) {
  WebView* webview = session().webview;
  auto args = NewWindowArgs::make(uri);
  raise<ICoreWebView2NewWindowRequestedEventHandler>(
      webview->events, "NewWindowRequested", reinterpret_cast<ICoreWebView2*>(webview->get()),
      reinterpret_cast<ICoreWebView2NewWindowRequestedEventArgs*>(args.get()));
  NewWindowArgs* answered = NewWindowArgs::from(args.get());
  log_event("new-window",
            {{"uri", utf8(uri)}, {"handled", answered->handled != FALSE}, {"given_a_view", answered->new_window_set}});
}

// A key pressed in the view with the modifiers of the step held: the runtime asks the host first
// whether the key is its to handle. The modifiers are the thread's key state, which the host
// reads with GetKeyState.
void press_key(const Json& step) {
  const UINT key = step.at("key").get<UINT>();
  const bool ctrl = step.value("ctrl", false);
  const bool shift = step.value("shift", false);
  const bool alt = step.value("alt", false);
  BYTE saved[256];
  GetKeyboardState(saved);
  BYTE held[256];
  std::copy(std::begin(saved), std::end(saved), held);
  held[VK_CONTROL] = ctrl ? 0x80 : 0;
  held[VK_SHIFT] = shift ? 0x80 : 0;
  held[VK_MENU] = alt ? 0x80 : 0;
  SetKeyboardState(held);
  Controller* controller = session().controller;
  auto args = AcceleratorKeyArgs::make(
      alt ? COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN : COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, key);
  raise<ICoreWebView2AcceleratorKeyPressedEventHandler>(
      controller->events, "AcceleratorKeyPressed", reinterpret_cast<ICoreWebView2Controller*>(controller->get()),
      reinterpret_cast<ICoreWebView2AcceleratorKeyPressedEventArgs*>(args.get()));
  SetKeyboardState(saved);
  log_event("key", {{"key", key},
                    {"ctrl", ctrl},
                    {"shift", shift},
                    {"alt", alt},
                    {"handled", AcceleratorKeyArgs::from(args.get())->handled != FALSE}});
}

// Waits until some text the backend sent contains `needle`.
std::function<bool()> wait_for(std::string needle) {
  auto scanned = std::make_shared<std::size_t>(0);
  return [needle = std::move(needle), scanned] {
    const auto& sent = session().sent;
    for (; *scanned < sent.size(); ++*scanned)
      if (sent[*scanned].find(needle) != std::string::npos) return true;
    return false;
  };
}

HWND host_window() { return session().controller ? GetAncestor(session().controller->parent, GA_ROOT) : nullptr; }

std::function<bool()> run_step(const Json& step) {
  const std::string kind = step.value("step", "");
  log_event("step", {{"step", kind}});
  if (kind == "load") return load_start_page();
  if (kind == "request") {
    const std::wstring uri = step.contains("uri") ? wide(step["uri"].get<std::string>())
                                                  : origin_of(session().start_uri) + wide(step.value("path", "/"));
    return request(uri, context_named(step.value("context", "other")));
  }
  if (kind == "post") {
    post_message(step);
    return nullptr;
  }
  if (kind == "wait") return wait_for(step.at("contains").get<std::string>());
  if (kind == "window") {
    log_event("window", window_facts(host_window()));
    return nullptr;
  }
  // A navigation the backend may refuse; one it lets go on loads its document.
  if (kind == "navigate") {
    return load_document(wide(step.at("uri").get<std::string>()), step.value("user", true),
                         navigation_kind_named(step.value("kind", "new-document")));
  }
  if (kind == "new-window") {
    new_window(wide(step.at("uri").get<std::string>()));
    return nullptr;
  }
  if (kind == "key") {
    press_key(step);
    return nullptr;
  }
  // The window moved to a monitor of another scale: the system's message with its new DPI and
  // the window's own rectangle as the suggested one.
  if (kind == "dpi-changed") {
    const auto dpi = static_cast<WORD>(step.at("dpi").get<int>());
    RECT rect{};
    GetWindowRect(host_window(), &rect);
    SendMessageW(host_window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&rect));
    return nullptr;
  }
  if (kind == "close") {
    PostMessageW(host_window(), WM_CLOSE, 0, 0);
    return nullptr;
  }
  // The program ends by itself (a restart, an exit the page asked for).
  if (kind == "stay") return [] { return false; };
  log_event("script-error", {{"what", "unknown step"}, {"step", step}});
  return nullptr;
}

// Every run ends: the window closes as a user would close it.
void finish(const char* event, Json fields = Json::object()) {
  player().finished = true;
  log_event(event, std::move(fields));
  PostMessageW(host_window(), WM_CLOSE, 0, 0);
}

bool waited_too_long(const Player& p) {
  const ULONGLONG limit = p.waiting_step->value("timeout_ms", kDefaultWaitMs);
  return GetTickCount64() - p.waiting_since > limit;
}

void advance() {
  Player& p = player();
  p.wake_pending = false;
  while (!p.finished) {
    if (p.waiting) {
      if (!p.waiting()) {
        if (waited_too_long(p)) finish("wait-timeout", {{"step", *p.waiting_step}});
        return;
      }
      p.waiting = nullptr;
    }
    if (p.next >= p.steps->size()) return finish("script-done");
    const Json& step = (*p.steps)[p.next++];
    try {
      p.waiting = run_step(step);
      p.waiting_step = &step;
      p.waiting_since = GetTickCount64();
    } catch (const std::exception& error) {
      // A step the stand-in cannot read is logged and skipped, so the run still ends.
      log_event("script-error", {{"what", error.what()}, {"step", step}});
    }
  }
}

}  // namespace

Session& session() {
  static Session instance;
  return instance;
}

std::string utf8(std::wstring_view text) { return platform::to_utf8(text); }
std::wstring wide(std::string_view text) { return platform::to_wide(text); }

void open_session() {
  static bool opened = false;
  if (opened) return;
  opened = true;
  Session& s = session();
  const std::wstring log_path = environment_text(L"MIREVAL_WEBVIEW2_STANDIN_LOG");
  if (!log_path.empty()) {
    const std::string earlier = read_whole(log_path);
    for (std::size_t at = earlier.find("\"event\":\"instance\""); at != std::string::npos;
         at = earlier.find("\"event\":\"instance\"", at + 1))
      ++s.instance;
  }
  const std::wstring script_path = environment_text(L"MIREVAL_WEBVIEW2_STANDIN_SCRIPT");
  if (script_path.empty()) return;
  s.script = Json::parse(read_whole(script_path), nullptr, false);
  if (s.script.is_discarded() || !s.script.is_object()) {
    log_event("script-error", {{"what", "the script is not a JSON object"}});
    s.script = Json::object();
  }
}

void start_player() {
  Session& s = session();
  if (s.playing || !s.webview) return;
  s.playing = true;
  static const Json kNone = Json::array();
  const Json* instances = s.script.contains("instances") ? &s.script["instances"] : &kNone;
  s.reports_navigation_kind = s.script.value("navigation_kind", true);
  const auto index = static_cast<std::size_t>(s.instance - 1);
  player().steps = index < instances->size() ? &(*instances)[index] : &kNone;
  // A wait step is looked at again now and then, so that one that never ends times out.
  set_tick(250, [] { wake_player(); });
  advance();
}

void wake_player() {
  Player& p = player();
  if (!session().playing || p.finished || p.wake_pending) return;
  p.wake_pending = true;
  post([] { advance(); });
}

}  // namespace mireval::webview2_standin
