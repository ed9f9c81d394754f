#include "commands/launchers/open_terminal.hpp"

#include <fmt/format.h>

#include <vector>

#include "commands/config/agent_terminal_env.hpp"
#include "commands/shared/powershell_text.hpp"
#include "platform/environment.hpp"
#include "platform/process.hpp"

namespace mireval::launchers {
namespace {

// "cd '{folder}'; {command}", or "cd '{folder}'" for an empty command.
std::string terminal_script(const std::string& path, const std::string& command) {
  const std::string cd = fmt::format("cd '{}'", commands::quote_powershell_single(path));
  if (command.empty()) return cd;
  return fmt::format("{}; {}", cd, command);
}

// The arguments PowerShell receives.
std::vector<std::string> terminal_window_args(const std::string& script) {
  return {"-NoLogo", "-NoProfile", "-ExecutionPolicy", "Bypass", "-NoExit", "-Command", script};
}

}  // namespace

std::expected<void, std::string> open_terminal_in_path(const std::string& path, const std::string& command,
                                                       const std::optional<std::string>& agent) {
  platform::ProcessRequest request;
  request.program = "powershell";
  request.args = terminal_window_args(terminal_script(path, command));
  platform::Environment env = platform::env_store::snapshot();
  if (agent) {
    for (const auto& [name, value] : config::agent_terminal_env(*agent)) env.set(name, value);
  }
  request.env = std::move(env);
  // No creation flag: the console program gets a visible window of its own.
  request.creation_flags = 0;
  if (auto started = platform::start_detached(request); !started) {
    return std::unexpected(fmt::format("打开终端失败: {}", started.error().text()));
  }
  return {};
}

}  // namespace mireval::launchers
