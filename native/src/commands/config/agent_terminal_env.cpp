#include "commands/config/agent_terminal_env.hpp"

namespace mireval::config {

// Placeholder until the agent configuration reads the pairs back.
EnvPairs agent_terminal_env(std::string_view) { return {}; }

}  // namespace mireval::config
