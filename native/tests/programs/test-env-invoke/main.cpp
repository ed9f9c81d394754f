// The harness with rows for the Path upkeep and the install decision, which no command of the
// page reaches directly yet; they run in a process of their own with the test's environment.
#include "app/command_table.hpp"
#include "commands/env/path_upkeep.hpp"
#include "commands/env/probes.hpp"
#include "platform/environment.hpp"
#include "tools/invoke/harness.hpp"

namespace {

using namespace mireval::app;
namespace env = mireval::env;

Json process_path() {
  auto path = mireval::platform::env_store::get("PATH");
  return path ? Json(*path) : Json(nullptr);
}

struct MessageArgs {
  std::string message;
  static MessageArgs read(CallArgs& in) { return {in.text("message")}; }
};

struct IdArgs {
  std::string id;
  static IdArgs read(CallArgs& in) { return {in.text("id")}; }
};

const CommandRegistrar kTestRows{
    command("test_refresh_process_path", Mode::Sync,
            [](CommandContext&) -> CommandResult {
              env::refresh_process_path();
              return process_path();
            }),
    // {"answer": text or null, "error": text or null, "processPath": the PATH afterwards}
    command<MessageArgs>("test_add_python_scripts_to_user_path", Mode::Sync,
                         [](CommandContext&, const MessageArgs& args) -> CommandResult {
                           auto result = env::add_python_scripts_to_user_path(args.message);
                           Json out = Json::object();
                           out["answer"] = result ? Json(*result) : Json(nullptr);
                           out["error"] = result ? Json(nullptr) : Json(result.error());
                           out["processPath"] = process_path();
                           return out;
                         }),
    command<IdArgs>(
        "test_needs_install", Mode::Sync,
        [](CommandContext&, const IdArgs& args) -> CommandResult { return Json(env::needs_install(args.id)); }),
};

}  // namespace

int main(int argc, char** argv) { return mireval::tools::run_invoke(argc, argv, CommandTable::global()); }
