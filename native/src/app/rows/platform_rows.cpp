// get_platform: answered by the command surface itself. The product targets Windows, and the
// page relies on that answer whatever system it runs on.
#include "app/command_table.hpp"

namespace mireval::app {
namespace {

const CommandRegistrar kRows{
    command("get_platform", Mode::Sync, [](CommandContext&) -> CommandResult { return Json("windows"); }),
};

}  // namespace
}  // namespace mireval::app
