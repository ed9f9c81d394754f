// The launchers: PowerShell windows at a project folder, the two outside front ends and the
// Codex desktop package.
#include "app/command_table.hpp"
#include "commands/codex_desktop/codex_desktop.hpp"
#include "commands/launchers/desktop_service.hpp"
#include "commands/launchers/open_terminal.hpp"

namespace mireval::app {
namespace {

const CommandRegistrar kRows{
    {"open_terminal_in_path",
     {{"path", ArgKind::Text}, {"command", ArgKind::Text}, {"agent", ArgKind::OptionalText}},
     Mode::Sync,
     [](CommandContext&, const Args& args) -> CommandResult {
       return answer_of(launchers::open_terminal_in_path(args.text(0), args.text(1), args.optional_text(2)));
     }},
    {"launch_desktop_service",
     {{"name", ArgKind::Text}, {"path", ArgKind::Text}},
     Mode::Sync,
     [](CommandContext&, const Args& args) -> CommandResult {
       return answer_of(launchers::launch_desktop_service(args.text(0), args.text(1)));
     }},
    // The three package commands wait for PowerShell (and a download) in their own task.
    {"codex_desktop_status",
     {},
     Mode::Async,
     [](CommandContext&, const Args&) -> CommandResult {
       auto status = codex_desktop::codex_desktop_status();
       if (!status) return std::unexpected(status.error());
       return Json{{"installed", status->installed}};
     }},
    {"install_codex_desktop",
     {},
     Mode::Async,
     [](CommandContext&, const Args&) -> CommandResult {
       return answer_of(codex_desktop::install_codex_desktop());
     }},
    {"launch_codex_desktop",
     {},
     Mode::Async,
     [](CommandContext&, const Args&) -> CommandResult {
       return answer_of(codex_desktop::launch_codex_desktop());
     }},
};

}  // namespace
}  // namespace mireval::app
