// The application handle that command bodies use to reach the page: events to every window.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace mireval::commands {

class AppHandle {
 public:
  using Emitter = std::function<void(const std::string& event, const nlohmann::ordered_json& payload)>;

  using Withdrawer = std::function<void(const std::string& event)>;

  AppHandle() = default;
  explicit AppHandle(Emitter emitter, Withdrawer withdrawer = {})
      : emitter_(std::move(emitter)), withdrawer_(std::move(withdrawer)) {}

  // Never blocks on the page and never takes a lock of the caller: the emitter only queues.
  void emit(const std::string& event, const nlohmann::ordered_json& payload) const {
    if (emitter_) emitter_(event, payload);
  }
  // Drops what was emitted of `event` and has not yet left for the page: for a stream whose
  // reader is gone, so that what waits behind it goes at once.
  void withdraw(const std::string& event) const {
    if (withdrawer_) withdrawer_(event);
  }

 private:
  Emitter emitter_;
  Withdrawer withdrawer_;
};

}  // namespace mireval::commands
