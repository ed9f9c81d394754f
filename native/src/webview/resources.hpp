// Native objects handed to the page by integer id (an HTTP response body, an update, a
// downloaded package), valid until closed or consumed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace mireval::webview {

class Resource {
 public:
  virtual ~Resource() = default;
};

class ResourceTable {
 public:
  std::int64_t add(std::shared_ptr<Resource> resource) {
    std::lock_guard lock(mutex_);
    const std::int64_t rid = next_++;
    resources_[rid] = std::move(resource);
    return rid;
  }

  // The resource under `rid` when it is of type T.
  template <typename T>
  std::shared_ptr<T> get(std::int64_t rid) const {
    std::lock_guard lock(mutex_);
    auto it = resources_.find(rid);
    return it == resources_.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
  }

  // Forgets `rid`; false when there was none.
  bool close(std::int64_t rid) {
    std::lock_guard lock(mutex_);
    return resources_.erase(rid) > 0;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::int64_t, std::shared_ptr<Resource>> resources_;
  std::int64_t next_ = 1;
};

}  // namespace mireval::webview
