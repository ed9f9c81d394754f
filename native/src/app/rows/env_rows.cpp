// check_environment and check_node_version.
#include <future>
#include <memory>

#include "app/command_table.hpp"
#include "commands/env/environment_check.hpp"
#include "commands/env/version_text.hpp"

namespace mireval::app {
namespace {

// The probes run on the blocking pool; this task only waits for them. Whatever goes wrong on
// the way (a thread that could not start, a job that never ran) gives every tool missing:
// the page is told no error, only what it can show.
env::EnvironmentStatus checked_environment(ThreadPool& blocking) {
  auto done = std::make_shared<std::promise<env::EnvironmentStatus>>();
  auto answer = done->get_future();
  try {
    blocking.submit([done] {
      try {
        auto status = env::probe_environment();
        done->set_value(status ? std::move(*status) : env::all_missing_environment());
      } catch (...) {
        done->set_value(env::all_missing_environment());
      }
    });
    return answer.get();
  } catch (...) {
    return env::all_missing_environment();
  }
}

struct NodeVersionArgs {
  std::string version;
  static NodeVersionArgs read(CallArgs& in) { return {in.text("versionStr", "a borrowed string")}; }
};

const CommandRegistrar kRows{
    command("check_environment", Mode::Async,
            [](CommandContext& ctx) -> CommandResult { return env::to_json(checked_environment(ctx.blocking)); }),
    command<NodeVersionArgs>("check_node_version", Mode::Sync,
                             [](CommandContext&, const NodeVersionArgs& args) -> CommandResult {
                               return Json(env::check_node_version(args.version));
                             }),
};

}  // namespace
}  // namespace mireval::app
