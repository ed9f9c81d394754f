// open_terminal_in_path: a new, visible PowerShell window at a project folder, optionally
// running one command line with an agent's environment.
#pragma once

#include <expected>
#include <optional>
#include <string>

namespace mireval::launchers {

// Starts the window and leaves it running. Error: "打开终端失败: {}".
std::expected<void, std::string> open_terminal_in_path(const std::string& path, const std::string& command,
                                                       const std::optional<std::string>& agent);

}  // namespace mireval::launchers
