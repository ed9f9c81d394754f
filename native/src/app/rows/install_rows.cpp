// install_software, upgrade_agent_software and install_all_software: synchronous, so each holds
// the environment lane through its downloads and installers (the other lanes go on); the
// batch's progress events go out from its threads as they happen.
#include "app/command_table.hpp"
#include "commands/env/batch_install.hpp"
#include "commands/env/software_install.hpp"

namespace mireval::app {
namespace {

struct SoftwareArgs {
  std::string software;
  static SoftwareArgs read(CallArgs& in) { return {in.text("software")}; }
};

struct BatchArgs {
  std::optional<bool> force;
  static BatchArgs read(CallArgs& in) { return {in.optional_boolean("force")}; }
};

const CommandRegistrar kRows{
    command<SoftwareArgs>(
        "install_software", Mode::Sync,
        [](CommandContext&, const SoftwareArgs& args) -> CommandResult {
          return answer_of(env::install_software(args.software));
        },
        Lane::Environment),
    command<BatchArgs>(
        "install_all_software", Mode::Sync,
        [](CommandContext& ctx, const BatchArgs& args) -> CommandResult {
          auto log = env::install_all_software(ctx.app, args.force.value_or(false));
          if (!log) return std::unexpected(log.error());
          return Json(*log);
        },
        Lane::Environment),
    command<SoftwareArgs>(
        "upgrade_agent_software", Mode::Sync,
        [](CommandContext&, const SoftwareArgs& args) -> CommandResult {
          return answer_of(env::upgrade_agent_software(args.software));
        },
        Lane::Environment),
};

}  // namespace
}  // namespace mireval::app
