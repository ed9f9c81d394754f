// Pointing the agents (Claude Code, Codex, OpenCode) at the relay with the user's key and model,
// reading that configuration back, and clearing it again.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace mireval::config {

// One agent's relay configuration as read back; null where none is found.
struct AgentConfigView {
  std::optional<std::string> api_key;
  std::optional<std::string> base_url;
  std::optional<std::string> model;

  nlohmann::ordered_json to_json() const;
};

// agent: exactly "claude", "codex" or "opencode". Refused before anything is written: another
// agent ("不支持的 agent: {}"), a key or model holding a control character, a Codex edit that
// would leave config.toml unreadable. Otherwise stops at the first failing step with its text,
// after putting back what the call had already changed (files and user variables); what could
// not be put back is named in the text.
std::expected<void, std::string> apply_agent_config(std::string_view agent, std::string_view api_key,
                                                    std::string_view model);

// Removes what apply_agent_config wrote: the relay entries of the agent's files (each existing
// file backed up first) and its user variables. Fails as apply_agent_config does: with what
// was changed put back.
std::expected<void, std::string> clear_agent_config(std::string_view agent);

AgentConfigView read_claude_config();
AgentConfigView read_codex_config();
// {"claude": view, "codex": view}. Never fails.
nlohmann::ordered_json get_agent_configs();

}  // namespace mireval::config
