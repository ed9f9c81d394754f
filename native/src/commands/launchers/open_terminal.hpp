// open_terminal_in_path: a new, visible PowerShell window at a project folder, optionally
// running one command line with an agent's environment.
#pragma once

#include <expected>
#include <optional>
#include <string>

namespace mireval::launchers {

// Starts the window at `path` ("~": the home folder) and leaves it running. A path that holds
// a NUL or a line break, or that names no folder, is refused and nothing is started. Error:
// "打开终端失败: {}".
std::expected<void, std::string> open_terminal_in_path(const std::string& path, const std::string& command,
                                                       const std::optional<std::string>& agent);

}  // namespace mireval::launchers
