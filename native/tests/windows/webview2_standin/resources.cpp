// The objects of one page request: the request, the backend's response, their headers, the
// event's arguments and its deferral.
#include <algorithm>

#include "session.hpp"

namespace mireval::webview2_standin {
namespace {

// Header names match whatever their case, so "Content-Type" finds "content-type". The sizes are
// compared first because std::equal gets no end for `b` and would read past a shorter one.
bool same_name(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return towlower(x) == towlower(y); });
}

// Scans in insertion order, so the first of several equal names wins. The pointer leads into
// `list` and holds only until the list changes. A null name counts as not found.
const std::wstring* find_header(const HeaderList& list, LPCWSTR name) {
  if (!name) return nullptr;
  for (const auto& [key, value] : list)
    if (same_name(key, name)) return &value;
  return nullptr;
}

}  // namespace

// The slots not named here, such as GetIterator, are left to the stub described in sdk.hpp.
void RequestHeaders::fill(ICoreWebView2HttpRequestHeadersVtbl& t) {
  t.GetHeader = &Member<&RequestHeaders::get_header>::call;
  t.Contains = &Member<&RequestHeaders::contains>::call;
  t.SetHeader = &Member<&RequestHeaders::set_header>::call;
  t.RemoveHeader = &Member<&RequestHeaders::remove_header>::call;
}

HRESULT RequestHeaders::get_header(LPCWSTR name, LPWSTR* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  // The out value is already null here, so a miss leaves the caller with null and 0x80070490
  // (ERROR_NOT_FOUND, 1168, as an HRESULT).
  const std::wstring* found = find_header(headers, name);
  if (!found) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  *value = task_string(*found);
  return S_OK;
}

// A missing header is an ordinary answer here, FALSE with S_OK, where get_header fails. A null
// name also gives FALSE.
HRESULT RequestHeaders::contains(LPCWSTR name, BOOL* out) {
  if (!out) return E_POINTER;
  *out = find_header(headers, name) ? TRUE : FALSE;
  return S_OK;
}

HRESULT RequestHeaders::set_header(LPCWSTR name, LPCWSTR value) {
  // A std::wstring cannot be built from a null pointer, so both are checked before the entry is
  // made. An empty value is accepted.
  if (!name || !value) return E_INVALIDARG;
  headers.emplace_back(name, value);
  return S_OK;
}

// Erases every entry of that name, whatever its case. A null name matches nothing, and S_OK is
// answered even when no entry was erased.
HRESULT RequestHeaders::remove_header(LPCWSTR name) {
  std::erase_if(headers, [&](const auto& entry) { return name && same_name(entry.first, name); });
  return S_OK;
}

void ResponseHeaders::fill(ICoreWebView2HttpResponseHeadersVtbl& t) {
  t.AppendHeader = &Member<&ResponseHeaders::append>::call;
  t.Contains = &Member<&ResponseHeaders::contains>::call;
  t.GetHeader = &Member<&ResponseHeaders::get_header>::call;
}

HRESULT ResponseHeaders::append(LPCWSTR name, LPCWSTR value) {
  if (!name || !value) return E_INVALIDARG;
  // Keeps entries of the same name side by side. get_header then answers the first, while
  // log_served in session.cpp logs the last of those spelled alike.
  headers->emplace_back(name, value);
  return S_OK;
}

HRESULT ResponseHeaders::contains(LPCWSTR name, BOOL* out) {
  if (!out) return E_POINTER;
  *out = find_header(*headers, name) ? TRUE : FALSE;
  return S_OK;
}

HRESULT ResponseHeaders::get_header(LPCWSTR name, LPWSTR* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  const std::wstring* found = find_header(*headers, name);
  if (!found) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  *value = task_string(*found);
  return S_OK;
}

void Request::fill(ICoreWebView2WebResourceRequestVtbl& t) {
  t.get_Uri = &Getter<&Request::uri>::call;
  t.get_Method = &Getter<&Request::method>::call;
  t.get_Content = &Member<&Request::get_content>::call;
  t.get_Headers = &Member<&Request::get_headers>::call;
}

// Success with a null stream means "no body", so callers must check the pointer as well as the
// result.
HRESULT Request::get_content(IStream** out) {
  if (!out) return E_POINTER;
  *out = nullptr;  // the page's requests carry no body
  return S_OK;
}

// Each call makes its own headers object: a header set through one is not seen through the next.
HRESULT Request::get_headers(ICoreWebView2HttpRequestHeaders** out) {
  if (!out) return E_POINTER;
  *out = RequestHeaders::make().share();
  return S_OK;
}

void Response::fill(ICoreWebView2WebResourceResponseVtbl& t) {
  t.get_Content = &Member<&Response::get_content>::call;
  t.put_Content = &Member<&Response::put_content>::call;
  t.get_Headers = &Member<&Response::get_headers>::call;
  t.get_StatusCode = &Getter<&Response::status>::call;
  t.put_StatusCode = &Member<&Response::put_status>::call;
  t.get_ReasonPhrase = &Getter<&Response::reason>::call;
  t.put_ReasonPhrase = &Member<&Response::put_reason>::call;
}

// Hands out the stored stream itself. log_served later reads the same one and seeks to its start
// first, so a position left by another reader does not shorten the logged body.
HRESULT Response::get_content(IStream** out) {
  if (!out) return E_POINTER;
  *out = content.share();
  return S_OK;
}

HRESULT Response::put_content(IStream* value) {
  content = Ref<IStream>(value);
  return S_OK;
}

// The new object works on this response's own list, so what the backend appends through it is what
// log_served reads later, even after the backend has let go of the object.
HRESULT Response::get_headers(ICoreWebView2HttpResponseHeaders** out) {
  if (!out) return E_POINTER;
  *out = ResponseHeaders::make(headers).share();
  return S_OK;
}

HRESULT Response::put_status(int value) {
  status = value;
  return S_OK;
}

HRESULT Response::put_reason(LPCWSTR value) {
  // Assigning a null pointer to a std::wstring is undefined, so null is taken as an empty phrase.
  reason = value ? value : L"";
  return S_OK;
}

void Deferral::fill(ICoreWebView2DeferralVtbl& t) { t.Complete = &Member<&Deferral::complete>::call; }

// `done_` is the `completed` flag of the PendingResource, which the step made by request() in
// session.cpp polls until it is true.
HRESULT Deferral::complete() {
  if (*done_) return E_UNEXPECTED;  // a deferral completes once
  *done_ = true;
  // Comes after the flag is set, so the step looked at next finds the request complete. It only
  // posts the player's advance, so no step runs inside the backend's Complete call.
  wake_player();
  return S_OK;
}

// The Args2 table begins with the slots of the first interface version, which is why request() can
// pass this object to handlers as the older type.
void ResourceRequestedArgs::fill(ICoreWebView2WebResourceRequestedEventArgs2Vtbl& t) {
  t.get_Request = &Member<&ResourceRequestedArgs::get_request>::call;
  t.get_Response = &Member<&ResourceRequestedArgs::get_response>::call;
  t.put_Response = &Member<&ResourceRequestedArgs::put_response>::call;
  t.GetDeferral = &Member<&ResourceRequestedArgs::get_deferral>::call;
  t.get_ResourceContext = &Getter<&ResourceRequestedArgs::context_>::call;
  t.get_RequestedSourceKind = &Member<&ResourceRequestedArgs::get_source_kind>::call;
}

HRESULT ResourceRequestedArgs::get_request(ICoreWebView2WebResourceRequest** out) {
  if (!out) return E_POINTER;
  *out = request_.share();
  return S_OK;
}

HRESULT ResourceRequestedArgs::get_response(ICoreWebView2WebResourceResponse** out) {
  if (!out) return E_POINTER;
  *out = pending_->response.share();
  return S_OK;
}

HRESULT ResourceRequestedArgs::put_response(ICoreWebView2WebResourceResponse* value) {
  pending_->response = Ref<ICoreWebView2WebResourceResponse>(value);
  return S_OK;
}

HRESULT ResourceRequestedArgs::get_deferral(ICoreWebView2Deferral** out) {
  if (!out) return E_POINTER;
  // Without this mark the step would count the request as answered once the handler returned.
  // Deferrals taken from the same event share one `completed` flag: the first Complete ends the
  // wait and a second, on whichever of them, gets E_UNEXPECTED.
  pending_->deferred = true;
  *out = Deferral::make(pending_->completed).share();
  return S_OK;
}

// Answers DOCUMENT for every request, whatever its resource context.
HRESULT ResourceRequestedArgs::get_source_kind(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* out) {
  if (!out) return E_POINTER;
  *out = COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT;
  return S_OK;
}

}  // namespace mireval::webview2_standin
