// The objects the stand-in hands to the backend. Each implements what the backend asks of it;
// every other member of its interface answers E_NOTIMPL (see com.hpp).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "com.hpp"
#include "iids.hpp"

namespace mireval::webview2_standin {

using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

// Implements the newest settings interface the backend uses; older ones are prefixes of the same
// table, so a single table serves them all.
class Settings : public ComObject<Settings, ICoreWebView2Settings9, ICoreWebView2Settings9Vtbl> {
 public:
  // The name passed to note_wrong_thread when a switch is used from another thread. It carries no
  // version number, though the table is that of a later interface.
  static constexpr const char* kName = "ICoreWebView2Settings";
  static constexpr std::span<const IID> kIids = kSettingsIids;
  // Static, because the table's contents depend on the class and not on any one object.
  static void fill(ICoreWebView2Settings9Vtbl& t);
  Settings();
  // Every switch by its name, as the runtime starts them and as the backend set them.
  std::map<std::string, bool> flags;
  std::wstring user_agent;
};

// Makes controllers and responses. Its methods are private since callers reach them through the
// table; fill, being a member, may still take their addresses.
class Environment : public ComObject<Environment, ICoreWebView2Environment14, ICoreWebView2Environment14Vtbl> {
 public:
  static constexpr const char* kName = "ICoreWebView2Environment";
  static constexpr std::span<const IID> kIids = kEnvironmentIids;
  static void fill(ICoreWebView2Environment14Vtbl& t);
  // Registrations made through the add and remove slots of this object, told apart by the event's
  // name.
  EventTable events;

 private:
  HRESULT create_controller(HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler);
  HRESULT create_response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                          ICoreWebView2WebResourceResponse** out);
  HRESULT browser_version(LPWSTR* out);
};

class WebView;

// Owns one web view, made in the constructor, so the view exists before the backend first asks for
// it. Sizes, visibility and colours are just remembered; no window is created or moved.
class Controller : public ComObject<Controller, ICoreWebView2Controller4, ICoreWebView2Controller4Vtbl> {
 public:
  static constexpr const char* kName = "ICoreWebView2Controller";
  static constexpr std::span<const IID> kIids = kControllerIids;
  static void fill(ICoreWebView2Controller4Vtbl& t);
  explicit Controller(HWND parent);
  EventTable events;
  // Given at creation and replaced by put_ParentWindow. The handle is stored without a check that
  // it names a window.
  HWND parent;
  // Held as the interface; WebView::from() gets back to the class when its fields are needed.
  Ref<ICoreWebView2_27> webview;
  // An empty rectangle at the origin until the backend sets the bounds.
  RECT bounds{};
  // A BOOL and not a bool, so that Getter can hand the field out unchanged. The same goes for
  // allow_external_drop.
  BOOL visible = TRUE;
  BOOL allow_external_drop = TRUE;
  double zoom = 1.0;

 private:
  HRESULT put_visible(BOOL value);
  HRESULT put_bounds(RECT value);
  HRESULT put_zoom(double value);
  HRESULT move_focus(COREWEBVIEW2_MOVE_FOCUS_REASON reason);
  HRESULT put_parent(HWND value);
  HRESULT notify_parent_moved();
  HRESULT close();
  HRESULT get_webview(ICoreWebView2** out);
  HRESULT put_background(COREWEBVIEW2_COLOR value);
  HRESULT put_external_drop(BOOL value);
  // Opaque white. All four parts are equal, so the order of the structure's members does not
  // matter here.
  COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
};

// Records what the backend asks of the page. Scripts and messages go to the session's sent list,
// and the first address navigated to becomes the session's start.
class WebView : public ComObject<WebView, ICoreWebView2_27, ICoreWebView2_27Vtbl> {
 public:
  static constexpr const char* kName = "ICoreWebView2";
  static constexpr std::span<const IID> kIids = kWebViewIids;
  static void fill(ICoreWebView2_27Vtbl& t);
  WebView();
  EventTable events;
  // Made with the view and not replaced afterwards, so settings changed before a navigation still
  // hold after it.
  Ref<ICoreWebView2Settings9> settings;
  // What get_Source answers until the first Navigate.
  std::wstring source = L"about:blank";
  // The filters of WebResourceRequested: address patterns with "*" for any run of characters.
  std::vector<std::wstring> resource_filters;

 private:
  HRESULT get_settings(ICoreWebView2Settings** out);
  HRESULT navigate(LPCWSTR uri);
  HRESULT add_document_script(LPCWSTR script,
                              ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler);
  HRESULT execute_script(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler);
  HRESULT post_json(LPCWSTR json);
  HRESULT post_string(LPCWSTR text);
  HRESULT add_filter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);
  HRESULT add_filter_with_kinds(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds);
  HRESULT remove_filter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);
  HRESULT reload();
  HRESULT open_dev_tools();
  HRESULT get_environment(ICoreWebView2Environment** out);
};

class RequestHeaders
    : public ComObject<RequestHeaders, ICoreWebView2HttpRequestHeaders, ICoreWebView2HttpRequestHeadersVtbl> {
 public:
  static constexpr const char* kName = "ICoreWebView2HttpRequestHeaders";
  static constexpr std::span<const IID> kIids = kRequestHeadersIids;
  static void fill(ICoreWebView2HttpRequestHeadersVtbl& t);
  // A list and not a map, so order is kept and a name can occur more than once.
  HeaderList headers;

 private:
  HRESULT get_header(LPCWSTR name, LPWSTR* value);
  HRESULT contains(LPCWSTR name, BOOL* out);
  HRESULT set_header(LPCWSTR name, LPCWSTR value);
  HRESULT remove_header(LPCWSTR name);
};

// A view onto a header list that it shares with whoever constructed it: changes made to the list
// through either owner are seen by both.
class ResponseHeaders
    : public ComObject<ResponseHeaders, ICoreWebView2HttpResponseHeaders, ICoreWebView2HttpResponseHeadersVtbl> {
 public:
  static constexpr const char* kName = "ICoreWebView2HttpResponseHeaders";
  static constexpr std::span<const IID> kIids = kResponseHeadersIids;
  static void fill(ICoreWebView2HttpResponseHeadersVtbl& t);
  explicit ResponseHeaders(std::shared_ptr<HeaderList> list) : headers(std::move(list)) {}
  // Shared ownership keeps the list alive even if this object outlasts the response it came from.
  std::shared_ptr<HeaderList> headers;

 private:
  HRESULT append(LPCWSTR name, LPCWSTR value);
  HRESULT contains(LPCWSTR name, BOOL* out);
  HRESULT get_header(LPCWSTR name, LPWSTR* value);
};

class Request : public ComObject<Request, ICoreWebView2WebResourceRequest, ICoreWebView2WebResourceRequestVtbl> {
 public:
  static constexpr const char* kName = "ICoreWebView2WebResourceRequest";
  static constexpr std::span<const IID> kIids = kRequestIids;
  static void fill(ICoreWebView2WebResourceRequestVtbl& t);
  // In the initialisers, the name outside the brackets is the field and the one inside is the
  // parameter, which is then moved from. A body added here would see the emptied parameters.
  Request(std::wstring uri, std::wstring method) : uri(std::move(uri)), method(std::move(method)) {}
  std::wstring uri;
  std::wstring method;

 private:
  HRESULT get_content(IStream** out);
  HRESULT get_headers(ICoreWebView2HttpRequestHeaders** out);
};

// The answer to one request. Environment::create_response fills the public fields; the private
// methods serve the same data through the interface.
class Response : public ComObject<Response, ICoreWebView2WebResourceResponse, ICoreWebView2WebResourceResponseVtbl> {
 public:
  static constexpr const char* kName = "ICoreWebView2WebResourceResponse";
  static constexpr std::span<const IID> kIids = kResponseIids;
  static void fill(ICoreWebView2WebResourceResponseVtbl& t);
  Ref<IStream> content;
  // Applies to a response made without a status; create_response overwrites it with the caller's
  // number, unchecked.
  int status = 200;
  std::wstring reason;
  // Exists from the start, so create_response can assign through the pointer without a null check.
  // Replacing the pointer instead of the contents would cut off a ResponseHeaders that shares it.
  std::shared_ptr<HeaderList> headers = std::make_shared<HeaderList>();

 private:
  HRESULT get_content(IStream** out);
  HRESULT put_content(IStream* value);
  HRESULT get_headers(ICoreWebView2HttpResponseHeaders** out);
  HRESULT put_status(int value);
  HRESULT put_reason(LPCWSTR value);
};

// Holds nothing but a shared flag, so a handler can keep the deferral after the event's arguments
// are gone and still have somewhere to report completion.
class Deferral : public ComObject<Deferral, ICoreWebView2Deferral, ICoreWebView2DeferralVtbl> {
 public:
  static constexpr const char* kName = "ICoreWebView2Deferral";
  static constexpr std::span<const IID> kIids = kDeferralIids;
  static void fill(ICoreWebView2DeferralVtbl& t);
  explicit Deferral(std::shared_ptr<bool> done) : done_(std::move(done)) {}

 private:
  HRESULT complete();
  std::shared_ptr<bool> done_;
};

// The state of one request's round trip through WebResourceRequested.
struct PendingResource {
  // Null as long as no response has been put, which is how an unanswered request can be
  // recognised.
  Ref<ICoreWebView2WebResourceResponse> response;
  bool deferred = false;
  // A flag with an owner count of its own, and of the type Deferral takes, so a deferral can hold
  // it without holding the rest of this state.
  std::shared_ptr<bool> completed = std::make_shared<bool>(false);
};

// The arguments of one request. The outcome lives in the shared PendingResource and not in this
// object, so it can be read after the arguments have been released.
class ResourceRequestedArgs : public ComObject<ResourceRequestedArgs, ICoreWebView2WebResourceRequestedEventArgs2,
                                               ICoreWebView2WebResourceRequestedEventArgs2Vtbl> {
 public:
  static constexpr const char* kName = "ICoreWebView2WebResourceRequestedEventArgs";
  static constexpr std::span<const IID> kIids = kResourceRequestedArgsIids;
  static void fill(ICoreWebView2WebResourceRequestedEventArgs2Vtbl& t);
  ResourceRequestedArgs(Ref<ICoreWebView2WebResourceRequest> request, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                        std::shared_ptr<PendingResource> pending)
      : request_(std::move(request)), context_(context), pending_(std::move(pending)) {}

 private:
  HRESULT get_request(ICoreWebView2WebResourceRequest** out);
  HRESULT get_response(ICoreWebView2WebResourceResponse** out);
  HRESULT put_response(ICoreWebView2WebResourceResponse* value);
  HRESULT get_deferral(ICoreWebView2Deferral** out);
  HRESULT get_source_kind(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* out);
  // Keeps the request alive for as long as the arguments are.
  Ref<ICoreWebView2WebResourceRequest> request_;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
  std::shared_ptr<PendingResource> pending_;
};

// One dropped file, known by its path alone. The path is fixed at construction and is not checked
// to exist.
class File : public ComObject<File, ICoreWebView2File, ICoreWebView2FileVtbl> {
 public:
  static constexpr const char* kName = "ICoreWebView2File";
  static constexpr std::span<const IID> kIids = kFileIids;
  static void fill(ICoreWebView2FileVtbl& t);
  explicit File(std::wstring path) : path_(std::move(path)) {}

 private:
  std::wstring path_;
};

class ObjectCollection
    : public ComObject<ObjectCollection, ICoreWebView2ObjectCollectionView, ICoreWebView2ObjectCollectionViewVtbl> {
 public:
  static constexpr const char* kName = "ICoreWebView2ObjectCollectionView";
  static constexpr std::span<const IID> kIids = kObjectCollectionIids;
  static void fill(ICoreWebView2ObjectCollectionViewVtbl& t);
  // Filled by WebMessageArgs::get_objects before the collection is handed out; the index of
  // GetValueAtIndex is the order of insertion. The element type is IUnknown, so the caller has to
  // query for the file interface.
  std::vector<Ref<IUnknown>> items;

 private:
  HRESULT get_count(UINT32* out);
  HRESULT get_at(UINT32 index, IUnknown** out);
};

// One message from the page. There is no constructor taking values, so the code that makes it sets
// the fields afterwards, before handing it to a handler.
class WebMessageArgs : public ComObject<WebMessageArgs, ICoreWebView2WebMessageReceivedEventArgs2,
                                        ICoreWebView2WebMessageReceivedEventArgs2Vtbl> {
 public:
  static constexpr const char* kName = "ICoreWebView2WebMessageReceivedEventArgs";
  static constexpr std::span<const IID> kIids = kWebMessageArgsIids;
  static void fill(ICoreWebView2WebMessageReceivedEventArgs2Vtbl& t);
  std::wstring source;
  // Independent of text: neither is derived from the other, so for a posted string both have to be
  // set, this one with the string in its JSON form.
  std::wstring json;
  std::optional<std::wstring> text;  // set when the page posted a string
  // Paths of the dropped files, turned into File objects each time the additional objects are
  // asked for.
  std::vector<std::wstring> files;

 private:
  HRESULT try_get_string(LPWSTR* out);
  HRESULT get_objects(ICoreWebView2ObjectCollectionView** out);
};

// Carries a navigation to the handlers and their decision back: the handler sets Cancel, and
// cancel can be read afterwards.
class NavigationStartingArgs : public ComObject<NavigationStartingArgs, ICoreWebView2NavigationStartingEventArgs3,
                                                ICoreWebView2NavigationStartingEventArgs3Vtbl> {
 public:
  static constexpr const char* kName = "ICoreWebView2NavigationStartingEventArgs";
  static constexpr std::span<const IID> kIids = kNavigationStartingArgsIids;
  static void fill(ICoreWebView2NavigationStartingEventArgs3Vtbl& t);
  // Without `reports_kind`, as a runtime from before the navigation's kind: no interface that
  // reports it.
  NavigationStartingArgs(std::wstring uri, UINT64 id, bool user, COREWEBVIEW2_NAVIGATION_KIND kind,
                         bool reports_kind = true)
      : uri(std::move(uri)), id(id), user(user), kind(kind) {
    // Keeps the first two ids of the list, so the order of kNavigationStartingArgsIids matters:
    // the interface that reports the kind has to come after them. The slot itself stays filled, as
    // only the answer to a query for the interface changes.
    if (!reports_kind) answer_only(std::span(kNavigationStartingArgsIids).first(2));
  }
  std::wstring uri;
  // The same number should be given to the arguments of the later events of this navigation, as
  // handlers match them by it.
  UINT64 id;
  bool user;
  COREWEBVIEW2_NAVIGATION_KIND kind;
  BOOL cancel = FALSE;

 private:
  HRESULT get_user(BOOL* out);
  HRESULT get_redirected(BOOL* out);
  HRESULT get_headers(ICoreWebView2HttpRequestHeaders** out);
  HRESULT put_cancel(BOOL value);
};

// Success and HTTP status are given separately and neither is checked against the other, so a
// failed navigation can still report a status.
class NavigationCompletedArgs : public ComObject<NavigationCompletedArgs, ICoreWebView2NavigationCompletedEventArgs2,
                                                 ICoreWebView2NavigationCompletedEventArgs2Vtbl> {
 public:
  static constexpr const char* kName = "ICoreWebView2NavigationCompletedEventArgs";
  static constexpr std::span<const IID> kIids = kNavigationCompletedArgsIids;
  static void fill(ICoreWebView2NavigationCompletedEventArgs2Vtbl& t);
  NavigationCompletedArgs(UINT64 id, bool success, int status) : id_(id), success_(success), status_(status) {}

 private:
  HRESULT get_success(BOOL* out);
  HRESULT get_error(COREWEBVIEW2_WEB_ERROR_STATUS* out);
  UINT64 id_;
  bool success_;
  int status_;
};

class ContentLoadingArgs : public ComObject<ContentLoadingArgs, ICoreWebView2ContentLoadingEventArgs,
                                            ICoreWebView2ContentLoadingEventArgsVtbl> {
 public:
  static constexpr const char* kName = "ICoreWebView2ContentLoadingEventArgs";
  static constexpr std::span<const IID> kIids = kContentLoadingArgsIids;
  static void fill(ICoreWebView2ContentLoadingEventArgsVtbl& t);
  // explicit keeps a bare number from turning into an arguments object by accident.
  explicit ContentLoadingArgs(UINT64 id) : id_(id) {}

 private:
  HRESULT get_error_page(BOOL* out);
  UINT64 id_;
};

class AcceleratorKeyArgs : public ComObject<AcceleratorKeyArgs, ICoreWebView2AcceleratorKeyPressedEventArgs2,
                                            ICoreWebView2AcceleratorKeyPressedEventArgs2Vtbl> {
 public:
  static constexpr const char* kName = "ICoreWebView2AcceleratorKeyPressedEventArgs";
  static constexpr std::span<const IID> kIids = kAcceleratorKeyArgsIids;
  static void fill(ICoreWebView2AcceleratorKeyPressedEventArgs2Vtbl& t);
  AcceleratorKeyArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key) : kind_(kind), key_(key) {}
  // Written by the handler through put_Handled and public, so that the code raising the event can
  // see whether the key was taken.
  BOOL handled = FALSE;

 private:
  HRESULT get_lparam(INT* out);
  HRESULT put_handled(BOOL value);
  COREWEBVIEW2_KEY_EVENT_KIND kind_;
  UINT key_;
};

// A page's request for a new window. Both ways a handler can answer, Handled and NewWindow, end up
// in public fields.
class NewWindowArgs : public ComObject<NewWindowArgs, ICoreWebView2NewWindowRequestedEventArgs3,
                                       ICoreWebView2NewWindowRequestedEventArgs3Vtbl> {
 public:
  static constexpr const char* kName = "ICoreWebView2NewWindowRequestedEventArgs";
  static constexpr std::span<const IID> kIids = kNewWindowArgsIids;
  static void fill(ICoreWebView2NewWindowRequestedEventArgs3Vtbl& t);
  explicit NewWindowArgs(std::wstring uri) : uri(std::move(uri)) {}
  std::wstring uri;
  BOOL handled = FALSE;
  // Whether the last put_NewWindow gave a view. The view itself is not held.
  bool new_window_set = false;

 private:
  HRESULT put_new_window(ICoreWebView2* value);
  HRESULT put_handled(BOOL value);
  HRESULT get_user(BOOL* out);
};

}  // namespace mireval::webview2_standin
