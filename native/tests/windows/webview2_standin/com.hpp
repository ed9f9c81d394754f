// The COM plumbing of the stand-in: objects whose table holds the members they implement and,
// in every other slot, a stub that logs the call and answers E_NOTIMPL; references to
// interfaces of either side; the event handler lists of the objects that raise events.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime.hpp"
#include "sdk.hpp"

namespace mireval::webview2_standin {

// What every object of the stand-in begins with, where its interface pointer points.
struct ComHeader {
  const void* table = nullptr;
  const char* name = nullptr;
  std::span<const IID> iids;
  std::atomic<ULONG> refs{1};
  void (*destroy)(ComHeader*) = nullptr;
};

// The stub of slot `Slot`: whatever the member's arguments, on x64 the caller passes and
// removes them, so one stub shape serves every member that answers an HRESULT.
template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE unimplemented(void* self) {
  note_unimplemented(static_cast<ComHeader*>(self)->name, Slot);
  return E_NOTIMPL;
}

template <std::size_t... Slots>
auto stub_table(std::index_sequence<Slots...>) {
  return std::array<void*, sizeof...(Slots)>{reinterpret_cast<void*>(&unimplemented<Slots>)...};
}

// A copy of `text` in memory the caller frees with CoTaskMemFree.
LPWSTR task_string(std::wstring_view text);

HRESULT STDMETHODCALLTYPE query_interface(void* self, const IID& iid, void** out);
ULONG STDMETHODCALLTYPE add_ref(void* self);
ULONG STDMETHODCALLTYPE release(void* self);

// A reference to an interface, ours or the backend's (a C interface: a table pointer first).
template <class I>
class Ref {
 public:
  Ref() = default;
  // Takes over a reference the caller owns.
  static Ref adopt(I* p) {
    Ref r;
    r.p_ = p;
    return r;
  }
  // Adds a reference of its own.
  explicit Ref(I* p) : p_(p) {
    if (p_) p_->lpVtbl->AddRef(p_);
  }
  Ref(const Ref& other) : Ref(other.p_) {}
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~Ref() {
    if (p_) p_->lpVtbl->Release(p_);
  }
  I* get() const { return p_; }
  I* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // A new reference for an out-parameter.
  I* share() const {
    if (p_) p_->lpVtbl->AddRef(p_);
    return p_;
  }

 private:
  I* p_ = nullptr;
};

// The base of an object implementing `Interface` through the C table `Table`. Self provides
// kName, kIids and a static fill(Table&) that sets the members it implements.
template <class Self, class Interface, class Table>
class ComObject {
 public:
  using InterfaceType = Interface;

  ComObject() {
    header_.table = &table();
    header_.name = Self::kName;
    header_.iids = Self::kIids;
    header_.destroy = [](ComHeader* header) { delete static_cast<Self*>(reinterpret_cast<ComObject*>(header)); };
  }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  Interface* get() { return reinterpret_cast<Interface*>(&header_); }
  static Self* from(Interface* p) { return static_cast<Self*>(reinterpret_cast<ComObject*>(p)); }

 protected:
  // Answers only these of its interfaces, as an older runtime's object would.
  void answer_only(std::span<const IID> iids) { header_.iids = iids; }

 public:
  // A new object, the one reference owned by the result.
  template <class... Args>
  static Ref<Interface> make(Args&&... args) {
    return Ref<Interface>::adopt((new Self(std::forward<Args>(args)...))->get());
  }

 private:
  static const Table& table() {
    static const Table filled = [] {
      static_assert(sizeof(Table) % sizeof(void*) == 0);
      constexpr std::size_t slots = sizeof(Table) / sizeof(void*);
      static const auto stubs = stub_table(std::make_index_sequence<slots>{});
      Table t;
      std::memcpy(static_cast<void*>(&t), stubs.data(), sizeof t);
      t.QueryInterface = reinterpret_cast<decltype(t.QueryInterface)>(&query_interface);
      t.AddRef = reinterpret_cast<decltype(t.AddRef)>(&add_ref);
      t.Release = reinterpret_cast<decltype(t.Release)>(&release);
      Self::fill(t);
      return t;
    }();
    return filled;
  }

  ComHeader header_;
};

// A member function of Self as a table entry: refused on any thread but the runtime's, and
// nothing thrown crosses back into the caller.
template <auto Method>
struct Member;
template <class Self, class... Args, HRESULT (Self::*Method)(Args...)>
struct Member<Method> {
  static HRESULT STDMETHODCALLTYPE call(typename Self::InterfaceType* self, Args... args) {
    if (!on_runtime_thread()) return note_wrong_thread(Self::kName);
    try {
      return (Self::from(self)->*Method)(args...);
    } catch (...) {
      note_failure(Self::kName);
      return E_UNEXPECTED;
    }
  }
};

// A member that answers one field of Self; a text field as a copy the caller frees.
template <auto Field>
struct Getter;
template <class Self, class T, T Self::*Field>
struct Getter<Field> {
  static constexpr bool kText = std::is_same_v<T, std::wstring>;
  using Out = std::conditional_t<kText, LPWSTR, T>;
  static HRESULT STDMETHODCALLTYPE call(typename Self::InterfaceType* self, Out* out) {
    if (!on_runtime_thread()) return note_wrong_thread(Self::kName);
    if (!out) return E_POINTER;
    if constexpr (kText) {
      *out = task_string(Self::from(self)->*Field);
      return *out ? S_OK : E_OUTOFMEMORY;
    } else {
      *out = Self::from(self)->*Field;
      return S_OK;
    }
  }
};

// A name (an event's, a setting's) as a template argument.
template <std::size_t N>
struct FixedName {
  char text[N];
  constexpr FixedName(const char (&name)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = name[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// The handlers registered per event name.
class EventTable {
 public:
  std::int64_t add(std::string_view event, IUnknown* handler);
  void remove(std::string_view event, std::int64_t token);
  // The handlers of `event` as they are now, kept alive while the caller runs them.
  std::vector<Ref<IUnknown>> handlers(std::string_view event) const;

 private:
  std::map<std::string, std::vector<std::pair<std::int64_t, Ref<IUnknown>>>, std::less<>> handlers_;
};

// Runs Invoke(handler, sender, args) for every handler of `event`.
template <class Handler, class Sender, class Args>
void raise(const EventTable& table, std::string_view event, Sender* sender, Args* args) {
  for (const auto& handler : table.handlers(event)) {
    auto* typed = reinterpret_cast<Handler*>(handler.get());
    const HRESULT hr = typed->lpVtbl->Invoke(typed, sender, args);
    if (FAILED(hr)) note_handler_failed(event, hr);
  }
}

HRESULT note_added(const char* object, std::string_view event);

template <class Self, FixedName Event, class Handler>
HRESULT STDMETHODCALLTYPE add_handler(typename Self::InterfaceType* self, Handler* handler,
                                      EventRegistrationToken* token) {
  if (!on_runtime_thread()) return note_wrong_thread(Self::kName);
  if (!handler || !token) return E_POINTER;
  try {
    token->value = Self::from(self)->events.add(Event.view(), reinterpret_cast<IUnknown*>(handler));
    return note_added(Self::kName, Event.view());
  } catch (...) {
    note_failure(Self::kName);
    return E_UNEXPECTED;
  }
}

template <class Self, FixedName Event>
HRESULT STDMETHODCALLTYPE remove_handler(typename Self::InterfaceType* self, EventRegistrationToken token) {
  if (!on_runtime_thread()) return note_wrong_thread(Self::kName);
  try {
    Self::from(self)->events.remove(Event.view(), token.value);
    return S_OK;
  } catch (...) {
    note_failure(Self::kName);
    return E_UNEXPECTED;
  }
}

// The table entries of the event pair `Event`, the handler's type taken from the entry's own.
template <class Self, FixedName Event, class I, class Handler>
auto event_adder(HRESULT(STDMETHODCALLTYPE*)(I*, Handler*, EventRegistrationToken*)) {
  return &add_handler<Self, Event, Handler>;
}
template <class Self, FixedName Event>
auto event_remover() {
  return &remove_handler<Self, Event>;
}

}  // namespace mireval::webview2_standin
