#include "app/command_surface.hpp"

#include <fmt/format.h>

#include <exception>

namespace mireval::app {
namespace {

Answer error_answer(const std::string& text) { return Answer{false, Json(text).dump(-1, ' ', false, Json::error_handler_t::replace)}; }

}  // namespace

std::string command_not_found_text(const std::string& name) { return fmt::format("Command {} not found", name); }

CommandSurface::CommandSurface(const CommandTable& table, commands::AppHandle app, std::shared_ptr<ManagedState> state)
    : table_(table),
      app_(std::move(app)),
      state_(std::move(state)),
      blocking_("blocking pool", 64),
      async_("async pool", 32),
      sync_("command thread") {}

CommandSurface::~CommandSurface() = default;

bool CommandSurface::dispatch_command(const std::string& name, Payload payload, Responder responder) {
  const CommandRow* row = table_.find(name);
  if (row == nullptr) return false;
  auto job = [this, row, payload = std::move(payload), responder = std::move(responder)] {
    run(*row, payload, responder);
  };
  if (row->mode == Mode::Sync) {
    sync_.submit(std::move(job));
  } else {
    async_.submit(std::move(job));
  }
  return true;
}

void CommandSurface::run(const CommandRow& row, const Payload& payload, const Responder& responder) {
  Answer answer;
  try {
    auto args = decode_args(row, payload);
    if (!args) {
      answer = error_answer(args.error());
    } else {
      CommandContext context{app_, *state_, blocking_};
      CommandResult result = row.body(context, *args);
      answer = result ? Answer{true, result->dump(-1, ' ', false, Json::error_handler_t::replace)}
                      : error_answer(result.error());
    }
  } catch (const std::exception& e) {
    // A body that throws is a bug; the page still gets an answer instead of a pending call.
    answer = error_answer(fmt::format("command {} failed: {}", row.name, e.what()));
  } catch (...) {
    answer = error_answer(fmt::format("command {} failed", row.name));
  }
  responder(std::move(answer));
}

}  // namespace mireval::app
