// The commands of the agent configuration and the package mirrors.
#include "app/command_table.hpp"
#include "commands/config/agent_config.hpp"
#include "commands/config/mirrors.hpp"

namespace mireval::app {
namespace {

// Null on success, the error text otherwise.
const CommandRegistrar kRows{
    {"set_mirror", {{"tool", ArgKind::Text}, {"url", ArgKind::Text}}, Mode::Sync,
     [](CommandContext&, const Args& a) { return answer_of(config::set_mirror(a.text(0), a.text(1))); }},
    {"set_all_mirrors", {{"url", ArgKind::Text}}, Mode::Sync,
     [](CommandContext&, const Args& a) { return answer_of(config::set_all_mirrors(a.text(0))); }},
    {"get_current_mirrors", {}, Mode::Sync,
     [](CommandContext&, const Args&) -> CommandResult { return config::get_current_mirrors().to_json(); }},
    {"get_agent_configs", {}, Mode::Sync,
     [](CommandContext&, const Args&) -> CommandResult { return config::get_agent_configs(); }},
    {"apply_agent_config", {{"agent", ArgKind::Text}, {"apiKey", ArgKind::Text}, {"model", ArgKind::Text}}, Mode::Sync,
     [](CommandContext&, const Args& a) {
       return answer_of(config::apply_agent_config(a.text(0), a.text(1), a.text(2)));
     }},
    {"clear_agent_config", {{"agent", ArgKind::Text}}, Mode::Sync,
     [](CommandContext&, const Args& a) { return answer_of(config::clear_agent_config(a.text(0))); }},
};

}  // namespace
}  // namespace mireval::app
