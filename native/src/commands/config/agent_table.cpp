#include "commands/config/agent_table.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace mireval::config {
namespace {

constexpr AgentConfigRow kAgents[] = {
    {"claude", apply_claude_config, clear_claude_config, read_claude_config, claude_terminal_pairs},
    {"codex", apply_codex_config, clear_codex_config, read_codex_config, codex_terminal_pairs},
    {"opencode", apply_opencode_config, clear_opencode_config},
};

}  // namespace

std::span<const AgentConfigRow> agent_config_rows() { return kAgents; }

std::expected<const AgentConfigRow*, std::string> agent_config_row(std::string_view agent) {
  const auto* found = std::find_if(std::begin(kAgents), std::end(kAgents),
                                   [&](const AgentConfigRow& row) { return row.agent == agent; });
  if (found == std::end(kAgents)) return std::unexpected(fmt::format("不支持的 agent: {}", agent));
  return found;
}

}  // namespace mireval::config
