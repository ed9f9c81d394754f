// The variables of an agent's relay configuration that a terminal started for that agent
// receives (its key, model and relay address), for the terminal sessions and the PowerShell
// windows.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mireval::config {

using EnvPairs = std::vector<std::pair<std::string, std::string>>;

// The ordered (name, value) pairs for the agent ("claude", "codex", ...); empty for an agent
// without any.
EnvPairs agent_terminal_env(std::string_view agent);

// The variables that no program the application starts for the user (terminal sessions,
// PowerShell windows) may receive, whatever the agent: ANTHROPIC_API_KEY while Claude Code's
// settings hold a relay key, since Claude Code would send that key to the relay too.
std::vector<std::string_view> withheld_session_variables();

}  // namespace mireval::config
