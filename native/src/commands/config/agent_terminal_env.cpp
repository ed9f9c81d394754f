#include "commands/config/agent_terminal_env.hpp"

#include "base/text.hpp"
#include "commands/config/agent_table.hpp"
#include "commands/config/codex_files.hpp"
#include "commands/config/relay_settings.hpp"
#include "commands/shared/app_paths.hpp"
#include "config_files/json_files.hpp"
#include "platform/environment.hpp"

namespace mireval::config {

EnvPairs claude_terminal_pairs() {
  EnvPairs pairs;
  const auto settings = commands::claude_settings_path();
  for (std::string_view name : kClaudeVariables) {
    if (auto value = commands::read_json_string(settings, {"env", name})) pairs.emplace_back(name, *value);
  }
  return pairs;
}

EnvPairs codex_terminal_pairs() {
  EnvPairs pairs;
  if (auto key = read_codex_api_key(commands::codex_env_path())) pairs.emplace_back(kCodexKeyVariable, *key);
  return pairs;
}

namespace {

// True when the application's own environment already holds exactly this value.
bool already_inherited(const std::pair<std::string, std::string>& pair) {
  auto own = platform::env_store::get(pair.first);
  return own && base::is_valid_utf8(*own) && *own == pair.second;
}

}  // namespace

EnvPairs agent_terminal_env(std::string_view agent) {
  auto row = agent_config_row(agent);
  if (!row || !(*row)->terminal_env) return {};
  EnvPairs pairs = (*row)->terminal_env();
  std::erase_if(pairs, already_inherited);
  return pairs;
}

std::vector<std::string_view> withheld_session_variables() {
  if (!commands::read_json_string(commands::claude_settings_path(), {"env", kClaudeKeyVariable})) return {};
  return {kAnthropicOwnKeyVariable};
}

}  // namespace mireval::config
