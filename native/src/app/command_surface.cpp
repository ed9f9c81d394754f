#include "app/command_surface.hpp"

#include <fmt/format.h>

#include <atomic>
#include <exception>

namespace mireval::app {
namespace {

using webview::error_answer;

Answer answer_of_result(const CommandResult& result) {
  return result ? webview::ok_answer(*result) : error_answer(result.error());
}

// Hands one call's answer to its responder once; later answers are dropped. A call that is
// never answered otherwise (its last reply let go unused) is rejected instead of left pending.
class PendingCall {
 public:
  PendingCall(std::string name, Responder responder, bool in_order)
      : name_(std::move(name)), responder_(std::move(responder)), in_order_(in_order) {}
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall() {
    try {
      give(error_answer(fmt::format("command {} ended without an answer", name_)));
    } catch (...) {
    }
  }

  void give(Answer answer) {
    if (answered_.exchange(true)) return;
    answer.in_order = in_order_;
    responder_(std::move(answer));
  }

 private:
  std::string name_;
  Responder responder_;
  bool in_order_;
  std::atomic<bool> answered_{false};
};

}  // namespace

std::string command_not_found_text(const std::string& name) { return fmt::format("Command {} not found", name); }

CommandSurface::CommandSurface(const CommandTable& table, commands::AppHandle app, std::shared_ptr<ManagedState> state)
    : table_(table),
      app_(std::move(app)),
      state_(std::move(state)),
      blocking_("blocking pool", 64),
      async_("async pool", 32),
      terminal_lane_("terminal commands"),
      environment_lane_("environment commands"),
      general_lane_("general commands") {}

CommandSurface::~CommandSurface() = default;

SerialQueue& CommandSurface::lane(Lane lane) {
  switch (lane) {
    case Lane::Terminal: return terminal_lane_;
    case Lane::Environment: return environment_lane_;
    case Lane::General: break;
  }
  return general_lane_;
}

bool CommandSurface::dispatch_command(const std::string& name, Json payload, Responder responder) {
  const CommandRow* row = table_.find(name);
  if (row == nullptr) return false;
  auto job = [this, row, payload = std::move(payload), responder = std::move(responder)] {
    run(*row, payload, responder);
  };
  if (row->mode == Mode::Sync) {
    lane(row->lane).submit(std::move(job));
  } else {
    async_.submit(std::move(job));
  }
  return true;
}

void CommandSurface::run(const CommandRow& row, const Json& payload, const Responder& responder) {
  auto call = std::make_shared<PendingCall>(row.name, responder, row.answer_in_order);
  bool later = false;
  try {
    CallArgs in(row.name, payload, webview::Wording::Typed);
    BoundCommand bound = row.bind(in);
    if (!in) return call->give(error_answer(in.error()));
    CommandContext context{app_, *state_, blocking_, [&later, call]() -> Reply {
                             later = true;
                             return [call](CommandResult result) { call->give(answer_of_result(result)); };
                           }};
    CommandResult result = bound(context);
    if (!later) call->give(answer_of_result(result));
  } catch (const std::exception& e) {
    // A body that throws is a bug; the page still gets an answer instead of a pending call.
    call->give(error_answer(fmt::format("command {} failed: {}", row.name, e.what())));
  } catch (...) {
    call->give(error_answer(fmt::format("command {} failed", row.name)));
  }
}

}  // namespace mireval::app
