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
  // `bulk_emitter` carries output streams (see emit_bulk); without one they go through `emitter`.
  explicit AppHandle(Emitter emitter, Emitter bulk_emitter = {})
      : emitter_(std::move(emitter)), bulk_emitter_(std::move(bulk_emitter)) {}

  // Never blocks on the page and never takes a lock of the caller: the emitter only queues.
  void emit(const std::string& event, const nlohmann::ordered_json& payload) const {
    if (emitter_) emitter_(event, payload);
  }
  // The same for a stream of bulk output and its end: these keep their order among themselves,
  // while answers and other events may pass them.
  void emit_bulk(const std::string& event, const nlohmann::ordered_json& payload) const {
    if (bulk_emitter_) return bulk_emitter_(event, payload);
    emit(event, payload);
  }

 private:
  Emitter emitter_;
  Emitter bulk_emitter_;
};

}  // namespace mireval::commands
