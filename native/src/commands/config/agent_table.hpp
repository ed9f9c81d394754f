// The agents whose relay configuration the application writes, one row each: how it is
// applied, cleared, read back for the page and handed to a terminal started for the agent.
// Each agent's functions are defined with the others of their step: agent_apply.cpp,
// agent_clear.cpp, agent_readback.cpp, agent_terminal_env.cpp.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "commands/config/agent_config.hpp"
#include "commands/config/agent_terminal_env.hpp"

namespace mireval::config {

using AgentStep = std::expected<void, std::string>;

struct AgentConfigRow {
  std::string_view agent;
  // Writes the key and model, both already checked; stops at the first failing step.
  AgentStep (*apply)(std::string_view api_key, std::string_view model);
  AgentStep (*clear)();
  AgentConfigView (*read_back)() = nullptr;  // null: get_agent_configs leaves the agent out
  EnvPairs (*terminal_env)() = nullptr;      // null: the agent's terminals get nothing from its files
};

// claude, codex, opencode; get_agent_configs answers its members in this order.
std::span<const AgentConfigRow> agent_config_rows();

// The row of this agent (compared exactly). Error: "不支持的 agent: {}".
std::expected<const AgentConfigRow*, std::string> agent_config_row(std::string_view agent);

AgentStep apply_claude_config(std::string_view api_key, std::string_view model);
AgentStep apply_codex_config(std::string_view api_key, std::string_view model);
AgentStep apply_opencode_config(std::string_view api_key, std::string_view model);

AgentStep clear_claude_config();
AgentStep clear_codex_config();
AgentStep clear_opencode_config();

// The variables in the agent's files, before the ones the application already has are left out.
EnvPairs claude_terminal_pairs();
EnvPairs codex_terminal_pairs();

}  // namespace mireval::config
