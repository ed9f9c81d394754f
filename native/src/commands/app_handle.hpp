// The application handle that command bodies use to reach the page: events to every window.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace mireval::commands {

class AppHandle {
 public:
  using Emitter = std::function<void(const std::string& event, const nlohmann::ordered_json& payload)>;

  AppHandle() = default;
  explicit AppHandle(Emitter emitter) : emitter_(std::move(emitter)) {}

  // Never blocks on the page and never takes a lock of the caller: the emitter only queues.
  void emit(const std::string& event, const nlohmann::ordered_json& payload) const {
    if (emitter_) emitter_(event, payload);
  }

 private:
  Emitter emitter_;
};

}  // namespace mireval::commands
