#include <fmt/format.h>

#include "commands/config/agent_config.hpp"
#include "commands/config/agent_table.hpp"
#include "commands/config/backups.hpp"
#include "commands/config/codex_files.hpp"
#include "commands/config/config_files.hpp"
#include "commands/config/input_checks.hpp"
#include "commands/config/json_files.hpp"
#include "commands/config/relay_settings.hpp"
#include "commands/config/user_env.hpp"
#include "commands/shared/app_paths.hpp"

namespace mireval::config {

AgentStep apply_claude_config(std::string_view api_key, std::string_view model) {
  const auto path = commands::claude_settings_path();
  if (auto saved = backup_file(path); !saved) return saved;
  auto settings = read_json_file(path);
  if (!settings) return std::unexpected(settings.error());
  if (settings->is_object()) settings->erase("model");

  const std::string relay = relay_base_url();
  struct Variable {
    std::string_view name;
    std::string_view value;
  };
  const Variable variables[] = {{kClaudeKeyVariable, api_key},
                                {kClaudeModelVariable, model},
                                {kClaudeBaseUrlVariable, relay},
                                {kClaudeTimeoutVariable, kClaudeTimeoutMs}};
  for (const Variable& variable : variables) {
    set_json_path(*settings, {"env", variable.name}, std::string(variable.value));
  }
  // The variables first: when "reg" fails, settings.json is left as it was.
  for (const Variable& variable : variables) {
    if (auto set = set_user_env_var(variable.name, variable.value); !set) return set;
  }
  return write_json_pretty(path, *settings, kSecretFile);
}

AgentStep apply_codex_config(std::string_view api_key, std::string_view model) {
  // The variable first, so that a "reg" that cannot run leaves both files as they were.
  if (auto set = set_user_env_var(kCodexKeyVariable, api_key); !set) return set;
  CallBackups backups;
  const auto config = commands::codex_config_path();
  if (auto r = set_codex_root_keys(backups, config, model); !r) return r;
  if (auto r = set_codex_provider(backups, config); !r) return r;
  if (auto r = ensure_sandbox_network_access(backups, config); !r) return r;
  return set_env_file_key(backups, commands::codex_env_path(), api_key);
}

AgentStep apply_opencode_config(std::string_view api_key, std::string_view model) {
  const auto path = commands::opencode_config_path();
  if (auto saved = backup_file(path); !saved) return saved;
  auto document = read_json_file(path);
  if (!document) return std::unexpected(document.error());
  const std::string full_model =
      model.find('/') != std::string_view::npos ? std::string(model) : fmt::format("openai/{}", model);
  set_json_path(*document, {"model"}, full_model);
  set_json_path(*document, {"provider", "openai", "options", "apiKey"}, std::string(api_key));
  set_json_path(*document, {"provider", "openai", "options", "baseURL"}, relay_base_url());
  return write_json_pretty(path, *document, kSecretFile);
}

AgentStep apply_agent_config(std::string_view agent, std::string_view api_key, std::string_view model) {
  auto row = agent_config_row(agent);
  if (!row) return std::unexpected(row.error());
  // A line break would add lines to .env and config.toml; the texts never quote the key.
  if (has_control_character(api_key)) return std::unexpected(std::string("API Key 不能包含换行或控制字符"));
  if (has_control_character(model)) return std::unexpected(std::string("模型名称不能包含换行或控制字符"));
  return (*row)->apply(api_key, model);
}

}  // namespace mireval::config
