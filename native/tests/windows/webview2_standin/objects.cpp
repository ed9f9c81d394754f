// The environment, its controller, the web view and its settings.
#include <algorithm>

#include "session.hpp"

namespace mireval::webview2_standin {
namespace {

// Splits "Name: value\r\nName: value" as CreateWebResourceResponse takes its headers.
HeaderList parse_headers(std::wstring_view text) {
  // Pairs keep the order of the text, and a repeated name gives a repeated pair. For example, "A:
  // 1\r\nB:2" yields ("A", "1") and ("B", "2").
  HeaderList out;
  while (!text.empty()) {
    // On the last line no break is found and end is npos; substr then takes all that is left, and
    // the next statement empties text so that the loop ends.
    std::size_t end = text.find(L"\r\n");
    std::wstring_view line = text.substr(0, end);
    text = end == std::wstring_view::npos ? std::wstring_view{} : text.substr(end + 2);
    // The first colon splits the line, so a value may hold more of them: "X-Time: 10:30" keeps
    // "10:30".
    const std::size_t colon = line.find(L':');
    // A line without a colon, an empty one included, is dropped without an error. text has already
    // moved on, so continue cannot loop forever.
    if (colon == std::wstring_view::npos) continue;
    // Leading spaces go; tabs and trailing spaces stay part of the value.
    std::wstring_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == L' ') value.remove_prefix(1);
    // The views point into the caller's text, so both parts are copied into strings that can
    // outlive it.
    out.emplace_back(std::wstring(line.substr(0, colon)), std::wstring(value));
  }
  return out;
}

// A table slot is a bare function pointer with no room for a switch's name, so the name is a
// template argument and each switch gets its own pair of functions.
template <FixedName Name>
HRESULT STDMETHODCALLTYPE get_flag(ICoreWebView2Settings9* self, BOOL* out) {
  // These functions go into the table without Member or Getter around them, so they check the
  // thread themselves, before touching the flags.
  if (!on_runtime_thread()) return note_wrong_thread(Settings::kName);
  // The lookup uses operator[], which would add a name it does not know as false. The constructor
  // seeds each name used in fill, so the starting values come from there.
  if (!out) return E_POINTER;
  *out = Settings::from(self)->flags[std::string(Name.view())] ? TRUE : FALSE;
  return S_OK;
}

template <FixedName Name>
HRESULT STDMETHODCALLTYPE put_flag(ICoreWebView2Settings9* self, BOOL value) {
  if (!on_runtime_thread()) return note_wrong_thread(Settings::kName);
  // Any non-zero BOOL counts as on: a value of 2 is stored and logged as true.
  Settings::from(self)->flags[std::string(Name.view())] = value != FALSE;
  log_event("setting", {{"name", Name.view()}, {"value", value != FALSE}});
  return S_OK;
}

}  // namespace

// --- settings: every switch starts as the runtime starts it ---

Settings::Settings() {
  // The spelling here must match the names given to MIREVAL_FLAG in fill. A mismatch would
  // compile, and the switch would read as false until it was set.
  for (const char* on :
       {"IsScriptEnabled", "IsWebMessageEnabled", "AreDefaultScriptDialogsEnabled", "IsStatusBarEnabled",
        "AreDevToolsEnabled", "AreDefaultContextMenusEnabled", "AreHostObjectsAllowed", "IsZoomControlEnabled",
        "IsBuiltInErrorPageEnabled", "AreBrowserAcceleratorKeysEnabled", "IsGeneralAutofillEnabled",
        "IsPinchZoomEnabled", "IsSwipeNavigationEnabled", "IsReputationCheckingRequired"})
    flags[on] = true;
  flags["IsPasswordAutosaveEnabled"] = false;
  flags["IsNonClientRegionSupportEnabled"] = false;
}

void Settings::fill(ICoreWebView2Settings9Vtbl& t) {
// The name serves twice: pasted into the slots and quoted as the key.
// MIREVAL_FLAG(IsScriptEnabled) fills get_IsScriptEnabled and put_IsScriptEnabled, both working on
// flags["IsScriptEnabled"].
#define MIREVAL_FLAG(name)         \
  t.get_##name = &get_flag<#name>; \
  t.put_##name = &put_flag<#name>;
  MIREVAL_FLAG(IsScriptEnabled)
  MIREVAL_FLAG(IsWebMessageEnabled)
  MIREVAL_FLAG(AreDefaultScriptDialogsEnabled)
  MIREVAL_FLAG(IsStatusBarEnabled)
  MIREVAL_FLAG(AreDevToolsEnabled)
  MIREVAL_FLAG(AreDefaultContextMenusEnabled)
  MIREVAL_FLAG(AreHostObjectsAllowed)
  MIREVAL_FLAG(IsZoomControlEnabled)
  MIREVAL_FLAG(IsBuiltInErrorPageEnabled)
  MIREVAL_FLAG(AreBrowserAcceleratorKeysEnabled)
  MIREVAL_FLAG(IsPasswordAutosaveEnabled)
  MIREVAL_FLAG(IsGeneralAutofillEnabled)
  MIREVAL_FLAG(IsPinchZoomEnabled)
  MIREVAL_FLAG(IsSwipeNavigationEnabled)
  MIREVAL_FLAG(IsReputationCheckingRequired)
  MIREVAL_FLAG(IsNonClientRegionSupportEnabled)
#undef MIREVAL_FLAG
}

// --- environment ---

void Environment::fill(ICoreWebView2Environment14Vtbl& t) {
  t.CreateCoreWebView2Controller = &Member<&Environment::create_controller>::call;
  t.CreateWebResourceResponse = &Member<&Environment::create_response>::call;
  t.get_BrowserVersionString = &Member<&Environment::browser_version>::call;
  t.add_NewBrowserVersionAvailable =
      event_adder<Environment, "NewBrowserVersionAvailable">(t.add_NewBrowserVersionAvailable);
  // The remover is told the event by this string alone, so it has to be the same one as in the
  // adder above.
  t.remove_NewBrowserVersionAvailable = event_remover<Environment, "NewBrowserVersionAvailable">();
}

// Works like the creation of the environment: the arguments are checked now, and the controller or
// the scripted failure is delivered to the handler from posted work.
HRESULT Environment::create_controller(HWND parent,
                                       ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  if (!handler) return E_POINTER;
  // A parent that is not a window is recorded in the log but not refused, so a test has to look at
  // this event to notice it.
  log_event("create-controller", {{"parent_is_window", IsWindow(parent) != FALSE}});
  Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> done(handler);
  const std::string failure = session().script.value("controller", "");
  post([done, parent, failure] {
    if (!failure.empty()) {
      // Hexadecimal text again, with or without a leading 0x: "80070005" becomes E_ACCESSDENIED.
      const auto hr = static_cast<HRESULT>(std::stoul(failure, nullptr, 16));
      log_event("controller-failed", {{"hresult", hresult_text(hr)}});
      done->lpVtbl->Invoke(done.get(), hr, nullptr);
      return;
    }
    auto controller = Controller::make(parent);
    // The session learns of the controller and its view before the handler runs, since the handler
    // may navigate at once and the work that follows looks them up there.
    session().controller = Controller::from(controller.get());
    session().webview = WebView::from(session().controller->webview.get());
    const HRESULT hr =
        done->lpVtbl->Invoke(done.get(), S_OK, reinterpret_cast<ICoreWebView2Controller*>(controller.get()));
    // Environment::create_controller has already returned S_OK by now, so the handler's failure
    // goes to the log's side and not to the caller.
    if (FAILED(hr)) note_handler_failed("CreateCoreWebView2ControllerCompleted", hr);
  });
  return S_OK;
}

HRESULT Environment::create_response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                     ICoreWebView2WebResourceResponse** out) {
  if (!out) return E_POINTER;
  auto response = Response::make();
  // from() turns the interface pointer back into the implementing class, whose public fields can
  // then be filled directly.
  Response* r = Response::from(response.get());
  r->content = Ref<IStream>(content);
  r->status = status;
  // Null is accepted for both texts: the reason becomes empty and the header list ends up with no
  // entries.
  r->reason = reason ? reason : L"";
  *r->headers = parse_headers(headers ? headers : L"");
  *out = response.share();
  return S_OK;
}

// The text is the one GetAvailableCoreWebView2BrowserVersionString gives when the runtime is
// present. Change the two together, or the installed and the running version will differ.
HRESULT Environment::browser_version(LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = task_string(L"130.0.0.0");
  return S_OK;
}

// --- controller ---

Controller::Controller(HWND parent_window) : parent(parent_window), webview(WebView::make()) {}

// Reads are mostly answered straight from fields. Writes go through methods, because besides
// storing the value most of them leave an event in the log.
void Controller::fill(ICoreWebView2Controller4Vtbl& t) {
  t.get_IsVisible = &Getter<&Controller::visible>::call;
  t.put_IsVisible = &Member<&Controller::put_visible>::call;
  t.get_Bounds = &Getter<&Controller::bounds>::call;
  t.put_Bounds = &Member<&Controller::put_bounds>::call;
  t.get_ZoomFactor = &Getter<&Controller::zoom>::call;
  t.put_ZoomFactor = &Member<&Controller::put_zoom>::call;
  t.MoveFocus = &Member<&Controller::move_focus>::call;
  t.get_ParentWindow = &Getter<&Controller::parent>::call;
  t.put_ParentWindow = &Member<&Controller::put_parent>::call;
  t.NotifyParentWindowPositionChanged = &Member<&Controller::notify_parent_moved>::call;
  t.Close = &Member<&Controller::close>::call;
  t.get_CoreWebView2 = &Member<&Controller::get_webview>::call;
  t.get_DefaultBackgroundColor = &Getter<&Controller::background_>::call;
  t.put_DefaultBackgroundColor = &Member<&Controller::put_background>::call;
  t.get_AllowExternalDrop = &Getter<&Controller::allow_external_drop>::call;
  t.put_AllowExternalDrop = &Member<&Controller::put_external_drop>::call;
  t.add_ZoomFactorChanged = event_adder<Controller, "ZoomFactorChanged">(t.add_ZoomFactorChanged);
  t.remove_ZoomFactorChanged = event_remover<Controller, "ZoomFactorChanged">();
  t.add_MoveFocusRequested = event_adder<Controller, "MoveFocusRequested">(t.add_MoveFocusRequested);
  t.remove_MoveFocusRequested = event_remover<Controller, "MoveFocusRequested">();
  t.add_GotFocus = event_adder<Controller, "GotFocus">(t.add_GotFocus);
  t.remove_GotFocus = event_remover<Controller, "GotFocus">();
  t.add_LostFocus = event_adder<Controller, "LostFocus">(t.add_LostFocus);
  t.remove_LostFocus = event_remover<Controller, "LostFocus">();
  t.add_AcceleratorKeyPressed = event_adder<Controller, "AcceleratorKeyPressed">(t.add_AcceleratorKeyPressed);
  t.remove_AcceleratorKeyPressed = event_remover<Controller, "AcceleratorKeyPressed">();
}

// The field keeps the BOOL exactly as given, so get_IsVisible returns the same number; the log
// reduces it to true or false.
HRESULT Controller::put_visible(BOOL value) {
  visible = value;
  log_event("controller-visible", {{"value", value != FALSE}});
  return S_OK;
}

HRESULT Controller::put_bounds(RECT value) {
  bounds = value;
  log_event("controller-bounds", rect_json(value));
  return S_OK;
}

// Stores and logs the factor without a range check. ZoomFactorChanged is not raised from here.
HRESULT Controller::put_zoom(double value) {
  zoom = value;
  log_event("controller-zoom", {{"value", value}});
  return S_OK;
}

// No focus moves and GotFocus is not raised here; the log entry is the whole effect.
HRESULT Controller::move_focus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  log_event("controller-focus", {{"reason", static_cast<int>(reason)}});
  return S_OK;
}

// Unlike the other setters, this one leaves no event in the log.
HRESULT Controller::put_parent(HWND value) {
  parent = value;
  return S_OK;
}

// Answered with success so that a backend reporting its window's moves does not get E_NOTIMPL.
// Nothing is stored or logged.
HRESULT Controller::notify_parent_moved() { return S_OK; }

// Closing is only recorded. The view, the event table and the session's entries are left as they
// are, so calls made after it are still answered.
HRESULT Controller::close() {
  log_event("controller-closed");
  return S_OK;
}

// The cast to the oldest interface works because each newer COM interface begins with the table
// slots of the one it extends.
HRESULT Controller::get_webview(ICoreWebView2** out) {
  if (!out) return E_POINTER;
  *out = reinterpret_cast<ICoreWebView2*>(webview.share());
  return S_OK;
}

HRESULT Controller::put_background(COREWEBVIEW2_COLOR value) {
  background_ = value;
  log_event("controller-background", {{"r", value.R}, {"g", value.G}, {"b", value.B}, {"a", value.A}});
  return S_OK;
}

HRESULT Controller::put_external_drop(BOOL value) {
  allow_external_drop = value;
  log_event("controller-external-drop", {{"value", value != FALSE}});
  return S_OK;
}

// --- web view ---

WebView::WebView() : settings(Settings::make()) {}

void WebView::fill(ICoreWebView2_27Vtbl& t) {
  t.get_Settings = &Member<&WebView::get_settings>::call;
  t.get_Source = &Getter<&WebView::source>::call;
  t.Navigate = &Member<&WebView::navigate>::call;
  t.AddScriptToExecuteOnDocumentCreated = &Member<&WebView::add_document_script>::call;
  t.ExecuteScript = &Member<&WebView::execute_script>::call;
  t.PostWebMessageAsJson = &Member<&WebView::post_json>::call;
  t.PostWebMessageAsString = &Member<&WebView::post_string>::call;
  t.AddWebResourceRequestedFilter = &Member<&WebView::add_filter>::call;
  t.RemoveWebResourceRequestedFilter = &Member<&WebView::remove_filter>::call;
  t.AddWebResourceRequestedFilterWithRequestSourceKinds = &Member<&WebView::add_filter_with_kinds>::call;
  t.Reload = &Member<&WebView::reload>::call;
  t.OpenDevToolsWindow = &Member<&WebView::open_dev_tools>::call;
  t.get_Environment = &Member<&WebView::get_environment>::call;
// Each use fills a pair of slots: MIREVAL_EVENT(ContentLoading) sets add_ContentLoading and
// remove_ContentLoading, both under the name "ContentLoading". An event not listed below keeps the
// slots it had.
#define MIREVAL_EVENT(name)                                 \
  t.add_##name = event_adder<WebView, #name>(t.add_##name); \
  t.remove_##name = event_remover<WebView, #name>();
  MIREVAL_EVENT(NavigationStarting)
  MIREVAL_EVENT(ContentLoading)
  MIREVAL_EVENT(SourceChanged)
  MIREVAL_EVENT(HistoryChanged)
  MIREVAL_EVENT(NavigationCompleted)
  MIREVAL_EVENT(FrameNavigationStarting)
  MIREVAL_EVENT(FrameNavigationCompleted)
  MIREVAL_EVENT(ScriptDialogOpening)
  MIREVAL_EVENT(PermissionRequested)
  MIREVAL_EVENT(ProcessFailed)
  MIREVAL_EVENT(WebMessageReceived)
  MIREVAL_EVENT(NewWindowRequested)
  MIREVAL_EVENT(DocumentTitleChanged)
  MIREVAL_EVENT(ContainsFullScreenElementChanged)
  MIREVAL_EVENT(WebResourceRequested)
  MIREVAL_EVENT(WindowCloseRequested)
  MIREVAL_EVENT(DOMContentLoaded)
  MIREVAL_EVENT(DownloadStarting)
#undef MIREVAL_EVENT
}

// The same settings object is handed out each time, so a switch set through one pointer is seen
// through any other.
HRESULT WebView::get_settings(ICoreWebView2Settings** out) {
  if (!out) return E_POINTER;
  *out = reinterpret_cast<ICoreWebView2Settings*>(settings.share());
  return S_OK;
}

// Nothing is loaded. The address is recorded and the player is started from posted work, so
// Navigate returns to the backend first.
HRESULT WebView::navigate(LPCWSTR uri) {
  if (!uri) return E_INVALIDARG;
  log_event("navigate", {{"uri", utf8(uri)}});
  // get_Source gives the new address from this point on, before the posted work has run.
  source = uri;
  // Only the first address is kept as the start; later navigations change source alone.
  if (session().start_uri.empty()) session().start_uri = uri;
  post([] { start_player(); });
  return S_OK;
}

// The script is logged and neither run nor kept; the handler, if there is one, gets an id for it
// later.
HRESULT WebView::add_document_script(LPCWSTR script,
                                     ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  if (!script) return E_INVALIDARG;
  log_event("document-script", {{"text", utf8(script)}});
  if (!handler) return S_OK;
  Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> done(handler);
  // The counter is shared by all views of the process and advances only when a handler is given,
  // so the ids run "1", "2", "3" over those calls.
  static int next_id = 1;
  const std::wstring id = std::to_wstring(next_id++);
  // The lambda owns a copy of the id, which keeps the pointer from c_str() valid while the handler
  // runs.
  post([done, id] { done->lpVtbl->Invoke(done.get(), S_OK, id.c_str()); });
  return S_OK;
}

HRESULT WebView::execute_script(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  if (!script) return E_INVALIDARG;
  std::string text = utf8(script);
  // Logged before the move below, after which text no longer has a dependable value.
  log_event("script", {{"text", text}});
  // Scripts and both kinds of posted message go into this one list in the order of the calls. The
  // entry is added before the player is woken, so that it is there to be found.
  session().sent.push_back(std::move(text));
  wake_player();
  if (!handler) return S_OK;
  Ref<ICoreWebView2ExecuteScriptCompletedHandler> done(handler);
  // The page's script answers nothing: its result is JSON's null.
  post([done] { done->lpVtbl->Invoke(done.get(), S_OK, L"null"); });
  return S_OK;
}

// The text is passed on as given: it is not parsed, so malformed JSON is accepted too.
HRESULT WebView::post_json(LPCWSTR json) {
  if (!json) return E_INVALIDARG;
  std::string text = utf8(json);
  log_event("posted", {{"json", text}});
  session().sent.push_back(std::move(text));
  wake_player();
  return S_OK;
}

// The string enters the sent list bare, without JSON quotes. There it looks like any other entry;
// only the log tells "string" from "json".
HRESULT WebView::post_string(LPCWSTR text) {
  if (!text) return E_INVALIDARG;
  std::string value = utf8(text);
  log_event("posted", {{"string", value}});
  session().sent.push_back(std::move(value));
  wake_player();
  return S_OK;
}

// The context is logged but not kept with the filter, so the stored pattern says nothing of the
// kinds of resource it was meant for. Adding a pattern twice stores it twice.
HRESULT WebView::add_filter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  if (!uri) return E_INVALIDARG;
  log_event("resource-filter", {{"uri", utf8(uri)}, {"context", static_cast<int>(context)}});
  resource_filters.emplace_back(uri);
  return S_OK;
}

HRESULT WebView::add_filter_with_kinds(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                       COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) {
  if (!uri) return E_INVALIDARG;
  log_event("resource-filter",
            {{"uri", utf8(uri)}, {"context", static_cast<int>(context)}, {"source_kinds", static_cast<int>(kinds)}});
  resource_filters.emplace_back(uri);
  return S_OK;
}

HRESULT WebView::remove_filter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) {
  if (!uri) return E_INVALIDARG;
  // Removes every equal entry, so a pattern added twice is gone after one call. The comparison is
  // of the exact text, the context is ignored, and an unknown pattern still gives S_OK.
  std::erase(resource_filters, std::wstring(uri));
  return S_OK;
}

// Logged only: the player is not started again and no navigation event is raised here.
HRESULT WebView::reload() {
  log_event("reload");
  return S_OK;
}

HRESULT WebView::open_dev_tools() {
  log_event("dev-tools");
  return S_OK;
}

// The environment comes from the session, not from the view. The loader stores it there before its
// handler can ask for a controller, so it is set by the time a view exists.
HRESULT WebView::get_environment(ICoreWebView2Environment** out) {
  if (!out) return E_POINTER;
  *out = reinterpret_cast<ICoreWebView2Environment*>(session().environment.share());
  return S_OK;
}

}  // namespace mireval::webview2_standin
