// The commands of the agent configuration and the package mirrors. They share the environment
// lane with the installs: both change the agents' files, the user variables and Path.
#include "app/command_table.hpp"
#include "commands/config/agent_config.hpp"
#include "commands/config/mirrors.hpp"

namespace mireval::app {
namespace {

// Null on success, the error text otherwise.
const CommandRegistrar kRows{
    {"set_mirror", {{"tool", ArgKind::Text}, {"url", ArgKind::Text}}, Mode::Sync,
     [](CommandContext&, const Args& a) { return answer_of(config::set_mirror(a.text(0), a.text(1))); },
     Lane::Environment},
    {"set_all_mirrors", {{"url", ArgKind::Text}}, Mode::Sync,
     [](CommandContext&, const Args& a) { return answer_of(config::set_all_mirrors(a.text(0))); }, Lane::Environment},
    {"get_current_mirrors", {}, Mode::Sync,
     [](CommandContext&, const Args&) -> CommandResult { return config::get_current_mirrors().to_json(); },
     Lane::Environment},
    {"get_agent_configs", {}, Mode::Sync,
     [](CommandContext&, const Args&) -> CommandResult { return config::get_agent_configs(); }, Lane::Environment},
    {"apply_agent_config", {{"agent", ArgKind::Text}, {"apiKey", ArgKind::Text}, {"model", ArgKind::Text}}, Mode::Sync,
     [](CommandContext&, const Args& a) {
       return answer_of(config::apply_agent_config(a.text(0), a.text(1), a.text(2)));
     },
     Lane::Environment},
    {"clear_agent_config", {{"agent", ArgKind::Text}}, Mode::Sync,
     [](CommandContext&, const Args& a) { return answer_of(config::clear_agent_config(a.text(0))); },
     Lane::Environment},
};

}  // namespace
}  // namespace mireval::app
