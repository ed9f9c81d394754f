// The arguments of the page's messages (with dropped files), of its navigations and of the
// keys pressed in the view.
#include "session.hpp"

namespace mireval::webview2_standin {

// Getter serves a field as it stands, while Member routes the slot to a method. The fill functions
// below use Member where a value needs converting, checking or building.
void File::fill(ICoreWebView2FileVtbl& t) { t.get_Path = &Getter<&File::path_>::call; }

void ObjectCollection::fill(ICoreWebView2ObjectCollectionViewVtbl& t) {
  t.get_Count = &Member<&ObjectCollection::get_count>::call;
  t.GetValueAtIndex = &Member<&ObjectCollection::get_at>::call;
}

HRESULT ObjectCollection::get_count(UINT32* out) {
  if (!out) return E_POINTER;
  *out = static_cast<UINT32>(items.size());
  return S_OK;
}

// Valid indexes run from 0 to size - 1: with two items, index 2 is refused, and the caller's
// pointer has been set to null by then.
HRESULT ObjectCollection::get_at(UINT32 index, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (index >= items.size()) return E_INVALIDARG;
  *out = items[index].share();
  return S_OK;
}

void WebMessageArgs::fill(ICoreWebView2WebMessageReceivedEventArgs2Vtbl& t) {
  t.get_Source = &Getter<&WebMessageArgs::source>::call;
  t.get_WebMessageAsJson = &Getter<&WebMessageArgs::json>::call;
  t.TryGetWebMessageAsString = &Member<&WebMessageArgs::try_get_string>::call;
  t.get_AdditionalObjects = &Member<&WebMessageArgs::get_objects>::call;
}

// What counts is whether the optional holds a value, not its length: a posted empty string
// succeeds with an empty result, while an unset text fails and leaves null.
HRESULT WebMessageArgs::try_get_string(LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!text) return E_INVALIDARG;  // as the runtime answers for a message that is not a string
  *out = task_string(*text);
  return S_OK;
}

// Every call builds a new collection from the paths, so two calls give different objects. Without
// files the caller gets an empty collection, not null.
HRESULT WebMessageArgs::get_objects(ICoreWebView2ObjectCollectionView** out) {
  if (!out) return E_POINTER;
  auto collection = ObjectCollection::make();
  for (const auto& path : files)
    ObjectCollection::from(collection.get())
        ->items.push_back(Ref<IUnknown>::adopt(reinterpret_cast<IUnknown*>(File::make(path).share())));
  *out = collection.share();
  return S_OK;
}

// The uri, id, kind and cancel fields already have a type their slot can return, so they are
// served directly. The rest go through methods.
void NavigationStartingArgs::fill(ICoreWebView2NavigationStartingEventArgs3Vtbl& t) {
  t.get_Uri = &Getter<&NavigationStartingArgs::uri>::call;
  t.get_IsUserInitiated = &Member<&NavigationStartingArgs::get_user>::call;
  t.get_IsRedirected = &Member<&NavigationStartingArgs::get_redirected>::call;
  t.get_RequestHeaders = &Member<&NavigationStartingArgs::get_headers>::call;
  t.get_Cancel = &Getter<&NavigationStartingArgs::cancel>::call;
  t.put_Cancel = &Member<&NavigationStartingArgs::put_cancel>::call;
  t.get_NavigationId = &Getter<&NavigationStartingArgs::id>::call;
  t.get_NavigationKind = &Getter<&NavigationStartingArgs::kind>::call;
}

// The field is a C++ bool but the slot writes a BOOL, which is a 32-bit integer, so the value is
// converted here and not read through Getter.
HRESULT NavigationStartingArgs::get_user(BOOL* out) {
  if (!out) return E_POINTER;
  *out = user ? TRUE : FALSE;
  return S_OK;
}

HRESULT NavigationStartingArgs::get_redirected(BOOL* out) {
  if (!out) return E_POINTER;
  *out = FALSE;
  return S_OK;
}

// The headers are made afresh and empty for each call, so what a handler changes in them is not
// seen by the next caller and does not reach these arguments.
HRESULT NavigationStartingArgs::get_headers(ICoreWebView2HttpRequestHeaders** out) {
  if (!out) return E_POINTER;
  *out = RequestHeaders::make().share();
  return S_OK;
}

// The answer stays in a public field, where the code that raised the event can read it once the
// handlers have run. A later call overwrites an earlier one.
HRESULT NavigationStartingArgs::put_cancel(BOOL value) {
  cancel = value;
  return S_OK;
}

void NavigationCompletedArgs::fill(ICoreWebView2NavigationCompletedEventArgs2Vtbl& t) {
  t.get_IsSuccess = &Member<&NavigationCompletedArgs::get_success>::call;
  t.get_WebErrorStatus = &Member<&NavigationCompletedArgs::get_error>::call;
  t.get_NavigationId = &Getter<&NavigationCompletedArgs::id_>::call;
  t.get_HttpStatusCode = &Getter<&NavigationCompletedArgs::status_>::call;
}

HRESULT NavigationCompletedArgs::get_success(BOOL* out) {
  if (!out) return E_POINTER;
  *out = success_ ? TRUE : FALSE;
  return S_OK;
}

// Only success_ decides the answer: any failure reads as a cancelled operation, whatever HTTP
// status was given to the constructor.
HRESULT NavigationCompletedArgs::get_error(COREWEBVIEW2_WEB_ERROR_STATUS* out) {
  if (!out) return E_POINTER;
  *out = success_ ? COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN : COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED;
  return S_OK;
}

void ContentLoadingArgs::fill(ICoreWebView2ContentLoadingEventArgsVtbl& t) {
  t.get_IsErrorPage = &Member<&ContentLoadingArgs::get_error_page>::call;
  t.get_NavigationId = &Getter<&ContentLoadingArgs::id_>::call;
}

// A failed navigation is not told apart here: the page being loaded is reported as an ordinary one
// in every case.
HRESULT ContentLoadingArgs::get_error_page(BOOL* out) {
  if (!out) return E_POINTER;
  *out = FALSE;
  return S_OK;
}

void AcceleratorKeyArgs::fill(ICoreWebView2AcceleratorKeyPressedEventArgs2Vtbl& t) {
  t.get_KeyEventKind = &Getter<&AcceleratorKeyArgs::kind_>::call;
  t.get_VirtualKey = &Getter<&AcceleratorKeyArgs::key_>::call;
  t.get_KeyEventLParam = &Member<&AcceleratorKeyArgs::get_lparam>::call;
  t.get_Handled = &Getter<&AcceleratorKeyArgs::handled>::call;
  t.put_Handled = &Member<&AcceleratorKeyArgs::put_handled>::call;
}

// The answer does not depend on kind_, so a key's release reports the same value as its press.
HRESULT AcceleratorKeyArgs::get_lparam(INT* out) {
  if (!out) return E_POINTER;
  *out = 1;  // a repeat count of one, nothing else
  return S_OK;
}

HRESULT AcceleratorKeyArgs::put_handled(BOOL value) {
  handled = value;
  return S_OK;
}

void NewWindowArgs::fill(ICoreWebView2NewWindowRequestedEventArgs3Vtbl& t) {
  t.get_Uri = &Getter<&NewWindowArgs::uri>::call;
  t.put_NewWindow = &Member<&NewWindowArgs::put_new_window>::call;
  t.put_Handled = &Member<&NewWindowArgs::put_handled>::call;
  t.get_Handled = &Getter<&NewWindowArgs::handled>::call;
  t.get_IsUserInitiated = &Member<&NewWindowArgs::get_user>::call;
}

// Only the fact that a view was supplied is kept, not the pointer, so no reference is taken.
// Passing null afterwards sets the flag back to false.
HRESULT NewWindowArgs::put_new_window(ICoreWebView2* value) {
  new_window_set = value != nullptr;
  return S_OK;
}

HRESULT NewWindowArgs::put_handled(BOOL value) {
  handled = value;
  return S_OK;
}

// Every request for a new window is reported as coming from the user; there is no field to say
// otherwise.
HRESULT NewWindowArgs::get_user(BOOL* out) {
  if (!out) return E_POINTER;
  *out = TRUE;
  return S_OK;
}

}  // namespace mireval::webview2_standin
