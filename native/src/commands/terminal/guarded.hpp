// A value behind a lock that becomes poisoned when work done while holding it fails (throws):
// from then on every attempt to use the value is refused, for the rest of the process.
#pragma once

#include <exception>
#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace mireval::terminal {

inline constexpr std::string_view kPoisonedLockText = "poisoned lock: another task failed inside";

template <typename T>
class Guarded {
 public:
  template <typename... A>
  explicit Guarded(A&&... args) : value_(std::forward<A>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Runs f(value) while holding the lock. Fails with kPoisonedLockText when the lock is
  // poisoned, or with the failure's own text when f throws (which poisons the lock).
  template <typename F>
  auto with(F&& f) -> std::expected<std::invoke_result_t<F, T&>, std::string> {
    using R = std::invoke_result_t<F, T&>;
    std::lock_guard lock(mutex_);
    if (poisoned_) return std::unexpected(std::string(kPoisonedLockText));
    try {
      if constexpr (std::is_void_v<R>) {
        std::forward<F>(f)(value_);
        return {};
      } else {
        return std::forward<F>(f)(value_);
      }
    } catch (const std::exception& e) {
      poisoned_ = true;
      return std::unexpected(std::string(e.what()));
    } catch (...) {
      poisoned_ = true;
      return std::unexpected(std::string("unknown failure"));
    }
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  T value_;
};

}  // namespace mireval::terminal
