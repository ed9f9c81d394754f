// open_terminal_in_path: a new, visible PowerShell window at a project folder, optionally
// running one command line with an agent's environment.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace mireval::launchers {

// "cd '{folder}'; {command}", or "cd '{folder}'" for an empty command.
std::string terminal_script(const std::string& path, const std::string& command);

// The arguments PowerShell receives.
std::vector<std::string> terminal_window_args(const std::string& script);

// Starts the window and leaves it running. Error: "打开终端失败: {}".
std::expected<void, std::string> open_terminal_in_path(const std::string& path, const std::string& command,
                                                       const std::optional<std::string>& agent);

}  // namespace mireval::launchers
