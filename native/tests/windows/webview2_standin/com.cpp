#include "com.hpp"

#include <algorithm>

namespace mireval::webview2_standin {

HRESULT STDMETHODCALLTYPE query_interface(void* self, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* header = static_cast<ComHeader*>(self);
  // IUnknown is matched apart from the object's own list, so the lists need not name it.
  const bool known = IsEqualIID(iid, kIUnknown) || std::any_of(header->iids.begin(), header->iids.end(),
                                                               [&](const IID& own) { return IsEqualIID(iid, own); });
  if (!known) return E_NOINTERFACE;
  header->refs.fetch_add(1);
  *out = self;
  return S_OK;
}

ULONG STDMETHODCALLTYPE add_ref(void* self) { return static_cast<ComHeader*>(self)->refs.fetch_add(1) + 1; }

ULONG STDMETHODCALLTYPE release(void* self) {
  auto* header = static_cast<ComHeader*>(self);
  const ULONG left = header->refs.fetch_sub(1) - 1;
  // fetch_sub gives the count before the decrement: 1 means none are left, and the header must not
  // be touched after destroy.
  if (left == 0) header->destroy(header);
  return left;
}

std::int64_t EventTable::add(std::string_view event, IUnknown* handler) {
  // Shared by all tables, so a token is never reused on another object.
  static std::int64_t next_token = 1;
  const std::int64_t token = next_token++;
  auto it = handlers_.find(event);
  if (it == handlers_.end())
    it = handlers_.emplace(std::string(event), std::vector<std::pair<std::int64_t, Ref<IUnknown>>>{}).first;
  it->second.emplace_back(token, Ref<IUnknown>(handler));
  return token;
}

void EventTable::remove(std::string_view event, std::int64_t token) {
  auto it = handlers_.find(event);
  if (it == handlers_.end()) return;
  std::erase_if(it->second, [&](const auto& entry) { return entry.first == token; });
}

std::vector<Ref<IUnknown>> EventTable::handlers(std::string_view event) const {
  std::vector<Ref<IUnknown>> out;
  auto it = handlers_.find(event);
  if (it == handlers_.end()) return out;
  for (const auto& entry : it->second) out.push_back(entry.second);
  return out;
}

HRESULT note_added(const char* object, std::string_view event) {
  log_event("handler", {{"object", object}, {"name", event}});
  return S_OK;
}

LPWSTR task_string(std::wstring_view text) {
  // One extra wchar_t for the terminator: "ab" takes 3, or 6 bytes on Windows.
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!out) return nullptr;
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = L'\0';
  return out;
}

}  // namespace mireval::webview2_standin
