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

const CommandRegistrar kTestRows{
    {"test_refresh_process_path",
     {},
     Mode::Sync,
     [](CommandContext&, const Args&) -> CommandResult {
       env::refresh_process_path();
       return process_path();
     }},
    // {"answer": text or null, "error": text or null, "processPath": the PATH afterwards}
    {"test_add_python_scripts_to_user_path",
     {{"message", ArgKind::Text}},
     Mode::Sync,
     [](CommandContext&, const Args& args) -> CommandResult {
       auto result = env::add_python_scripts_to_user_path(args.text(0));
       Json out = Json::object();
       out["answer"] = result ? Json(*result) : Json(nullptr);
       out["error"] = result ? Json(nullptr) : Json(result.error());
       out["processPath"] = process_path();
       return out;
     }},
    {"test_needs_install",
     {{"id", ArgKind::Text}},
     Mode::Sync,
     [](CommandContext&, const Args& args) -> CommandResult { return Json(env::needs_install(args.text(0))); }},
};

}  // namespace

int main(int argc, char** argv) { return mireval::tools::run_invoke(argc, argv, CommandTable::global()); }
