// The little of COM that the backend needs without WRL: an owning interface pointer, the
// completion and event handlers as one template over std::function, and the texts that COM
// hands over in CoTaskMemAlloc'd memory.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "platform/windows/wide.hpp"

namespace mireval::webview::win32 {

// Owns one reference to an interface.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  ComPtr(const ComPtr& other) : p_(other.p_) {
    if (p_ != nullptr) p_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~ComPtr() {
    if (p_ != nullptr) p_->Release();
  }

  // Takes over a reference the caller already holds.
  static ComPtr adopt(T* p) {
    ComPtr owner;
    owner.p_ = p;
    return owner;
  }
  // Adds a reference of its own.
  static ComPtr share(T* p) {
    if (p != nullptr) p->AddRef();
    return adopt(p);
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For an out parameter: releases what it held first.
  T** put() {
    *this = nullptr;
    return &p_;
  }

  // The same object as interface U (`iid` is U's), or null.
  template <typename U>
  ComPtr<U> query(const IID& iid) const {
    ComPtr<U> other;
    if (p_ != nullptr && FAILED(p_->QueryInterface(iid, reinterpret_cast<void**>(other.put())))) return nullptr;
    return other;
  }

 private:
  T* p_ = nullptr;
};

// COM calls back into C++: nothing may be thrown through it.
template <typename Fn>
HRESULT guarded_call(const char* where, Fn&& fn) noexcept {
  try {
    return fn();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "webview: %s failed: %s\n", where, e.what());
  } catch (...) {
    std::fprintf(stderr, "webview: %s failed\n", where);
  }
  return E_FAIL;
}

template <typename Interface, typename Method = decltype(&Interface::Invoke)>
class Handler;

// A completion or event handler: the interface `Interface`, whose one method Invoke runs `fn`.
template <typename Interface, typename... Args>
class Handler<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final : public Interface {
 public:
  using Function = std::function<HRESULT(Args...)>;

  Handler(const IID& iid, const char* what, Function fn) : iid_(iid), what_(what), fn_(std::move(fn)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(riid, iid_) || IsEqualIID(riid, IID_IUnknown)) {
      AddRef();
      *object = static_cast<Interface*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    return guarded_call(what_, [&] { return fn_(args...); });
  }

 private:
  ~Handler() = default;

  std::atomic<ULONG> references_{1};
  IID iid_;
  const char* what_;
  Function fn_;
};

// A new handler with one reference, owned by the ComPtr answered.
template <typename Interface, typename Fn>
ComPtr<Interface> make_handler(const IID& iid, const char* what, Fn fn) {
  using H = Handler<Interface>;
  return ComPtr<Interface>::adopt(new H(iid, what, typename H::Function(std::move(fn))));
}

// A text that COM allocated for the caller, as UTF-8; the memory is freed.
inline std::string taken_text(LPWSTR text) {
  if (text == nullptr) return {};
  std::string utf8 = platform::to_utf8(text);
  CoTaskMemFree(text);
  return utf8;
}

// The source and the address of an event's arguments, as UTF-8; empty when they have none.
template <typename Args>
std::string source_of(Args* args) {
  LPWSTR source = nullptr;
  return SUCCEEDED(args->get_Source(&source)) ? taken_text(source) : std::string();
}

template <typename Args>
std::string uri_of(Args* args) {
  LPWSTR uri = nullptr;
  return SUCCEEDED(args->get_Uri(&uri)) ? taken_text(uri) : std::string();
}

}  // namespace mireval::webview::win32
