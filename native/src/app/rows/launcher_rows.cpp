// The launchers: PowerShell windows at a project folder, the two outside front ends and the
// Codex desktop package.
#include "app/command_table.hpp"
#include "commands/codex_desktop/codex_desktop.hpp"
#include "commands/launchers/desktop_service.hpp"
#include "commands/launchers/open_terminal.hpp"

namespace mireval::app {
namespace {

struct OpenTerminalArgs {
  std::string path;
  std::string command;
  std::optional<std::string> agent;
  static OpenTerminalArgs read(CallArgs& in) {
    return {in.text("path"), in.text("command"), in.optional_text("agent")};
  }
};

struct DesktopServiceArgs {
  std::string name;
  std::string path;
  static DesktopServiceArgs read(CallArgs& in) { return {in.text("name"), in.text("path")}; }
};

const CommandRegistrar kRows{
    command<OpenTerminalArgs>("open_terminal_in_path", Mode::Sync,
                              [](CommandContext&, const OpenTerminalArgs& args) -> CommandResult {
                                return answer_of(launchers::open_terminal_in_path(args.path, args.command, args.agent));
                              }),
    command<DesktopServiceArgs>("launch_desktop_service", Mode::Sync,
                                [](CommandContext&, const DesktopServiceArgs& args) -> CommandResult {
                                  return answer_of(launchers::launch_desktop_service(args.name, args.path));
                                }),
    // The three package commands wait for PowerShell (and a download) in their own task.
    command("codex_desktop_status", Mode::Async,
            [](CommandContext&) -> CommandResult {
              auto status = codex_desktop::codex_desktop_status();
              if (!status) return std::unexpected(status.error());
              return Json{{"installed", status->installed}};
            }),
    command("install_codex_desktop", Mode::Async,
            [](CommandContext&) -> CommandResult { return answer_of(codex_desktop::install_codex_desktop()); }),
    command("launch_codex_desktop", Mode::Async,
            [](CommandContext&) -> CommandResult { return answer_of(codex_desktop::launch_codex_desktop()); }),
};

}  // namespace
}  // namespace mireval::app
