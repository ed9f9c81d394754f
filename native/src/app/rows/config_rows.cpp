// The commands of the agent configuration and the package mirrors. Those that change files share
// the environment lane with the installs: both change the agents' files, the user variables and
// Path. Those that only read run in the general lane, so an install never holds them up; the
// files they read are replaced atomically, so a read during a change sees the old file or the new.
#include "app/command_table.hpp"
#include "commands/config/agent_config.hpp"
#include "commands/config/mirrors.hpp"

namespace mireval::app {
namespace {

struct MirrorArgs {
  std::string tool;
  std::string url;
  static MirrorArgs read(CallArgs& in) { return {in.text("tool"), in.text("url")}; }
};

struct AllMirrorsArgs {
  std::string url;
  static AllMirrorsArgs read(CallArgs& in) { return {in.text("url")}; }
};

struct ApplyArgs {
  std::string agent;
  std::string api_key;
  std::string model;
  static ApplyArgs read(CallArgs& in) { return {in.text("agent"), in.text("apiKey"), in.text("model")}; }
};

struct AgentArgs {
  std::string agent;
  static AgentArgs read(CallArgs& in) { return {in.text("agent")}; }
};

// Null on success, the error text otherwise.
const CommandRegistrar kRows{
    command<MirrorArgs>(
        "set_mirror", Mode::Sync,
        [](CommandContext&, const MirrorArgs& a) { return answer_of(config::set_mirror(a.tool, a.url)); },
        Lane::Environment),
    command<AllMirrorsArgs>(
        "set_all_mirrors", Mode::Sync,
        [](CommandContext&, const AllMirrorsArgs& a) { return answer_of(config::set_all_mirrors(a.url)); },
        Lane::Environment),
    command("get_current_mirrors", Mode::Sync,
            [](CommandContext&) -> CommandResult { return config::get_current_mirrors().to_json(); }),
    command("get_agent_configs", Mode::Sync,
            [](CommandContext&) -> CommandResult { return config::get_agent_configs(); }),
    command<ApplyArgs>(
        "apply_agent_config", Mode::Sync,
        [](CommandContext&, const ApplyArgs& a) {
          return answer_of(config::apply_agent_config(a.agent, a.api_key, a.model));
        },
        Lane::Environment),
    command<AgentArgs>(
        "clear_agent_config", Mode::Sync,
        [](CommandContext&, const AgentArgs& a) { return answer_of(config::clear_agent_config(a.agent)); },
        Lane::Environment),
};

}  // namespace
}  // namespace mireval::app
