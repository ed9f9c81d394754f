// Application-wide state that the framework hands to command bodies, one value per type.
#pragma once

#include <memory>
#include <mutex>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

namespace mireval::app {

class ManagedState {
 public:
  template <typename T>
  void put(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    values_[std::type_index(typeid(T))] = std::move(value);
  }

  // The lock covers the lookup only; the value has locks of its own where it needs them.
  template <typename T>
  T& get() {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    if (it == values_.end()) throw std::logic_error("managed state not registered");
    return *static_cast<T*>(it->second.get());
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

// The managed state that start-up registers (the window and the harness alike).
std::shared_ptr<ManagedState> make_managed_state();

}  // namespace mireval::app
