// install_software, upgrade_agent_software and install_all_software: synchronous, so each holds
// the environment lane through its downloads and installers (the other lanes go on); the
// batch's progress events go out from its threads as they happen.
#include "app/command_table.hpp"
#include "commands/env/batch_install.hpp"
#include "commands/env/software_install.hpp"

namespace mireval::app {
namespace {

const CommandRegistrar kRows{
    {"install_software",
     {{"software", ArgKind::Text}},
     Mode::Sync,
     [](CommandContext&, const Args& args) -> CommandResult {
       return answer_of(env::install_software(args.text(0)));
     },
     Lane::Environment},
    {"install_all_software",
     {{"force", ArgKind::OptionalBoolean}},
     Mode::Sync,
     [](CommandContext& ctx, const Args& args) -> CommandResult {
       auto log = env::install_all_software(ctx.app, args.optional_boolean(0).value_or(false));
       if (!log) return std::unexpected(log.error());
       return Json(*log);
     },
     Lane::Environment},
    {"upgrade_agent_software",
     {{"software", ArgKind::Text}},
     Mode::Sync,
     [](CommandContext&, const Args& args) -> CommandResult {
       return answer_of(env::upgrade_agent_software(args.text(0)));
     },
     Lane::Environment},
};

}  // namespace
}  // namespace mireval::app
