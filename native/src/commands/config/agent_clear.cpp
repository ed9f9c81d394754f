#include "commands/config/agent_config.hpp"
#include "commands/config/agent_table.hpp"
#include "commands/config/backups.hpp"
#include "commands/config/codex_files.hpp"
#include "commands/config/config_files.hpp"
#include "commands/config/json_files.hpp"
#include "commands/config/relay_settings.hpp"
#include "commands/config/toml_sections.hpp"
#include "commands/config/user_env.hpp"
#include "commands/shared/app_paths.hpp"

namespace mireval::config {

// After a clear no relay key stays configured anywhere: the four variables that applying sets
// are all deleted, not the model alone.
AgentStep clear_claude_config() {
  const auto path = commands::claude_settings_path();
  std::optional<JsonValue> settings;
  if (metadata_readable(path)) {
    if (auto saved = backup_file(path); !saved) return saved;
    auto read = read_json_file(path);
    if (!read) return std::unexpected(read.error());
    settings = std::move(*read);
    remove_json_path(*settings, {"model"});
    for (std::string_view name : kClaudeVariables) remove_json_path(*settings, {"env", name});
  }
  // The variables before the file, so that a "reg" that cannot run leaves the file as it was.
  for (std::string_view name : kClaudeVariables) {
    if (auto deleted = delete_user_env_var(name); !deleted) return deleted;
  }
  if (!settings) return {};
  return write_json_pretty(path, *settings, kSecretFile);
}

AgentStep clear_codex_config() {
  if (auto deleted = delete_user_env_var(kCodexKeyVariable); !deleted) return deleted;
  const auto config = commands::codex_config_path();
  if (metadata_readable(config)) {
    if (auto saved = backup_file(config); !saved) return saved;
    const std::pair<std::optional<std::string_view>, std::string_view> keys[] = {
        {std::nullopt, "model_provider"},    {std::nullopt, "model"},
        {kCodexProviderSection, "name"},     {kCodexProviderSection, "base_url"},
        {kCodexProviderSection, "wire_api"}, {kCodexProviderSection, "env_key"}};
    for (const auto& [section, key] : keys) {
      if (auto removed = remove_toml_key(config, section, key); !removed) return removed;
    }
  }
  // The key itself lives in .env: it goes too.
  return remove_env_file_key(commands::codex_env_path());
}

AgentStep clear_opencode_config() {
  const auto path = commands::opencode_config_path();
  if (!metadata_readable(path)) return {};
  if (auto saved = backup_file(path); !saved) return saved;
  auto document = read_json_file(path);
  if (!document) return std::unexpected(document.error());
  remove_json_path(*document, {"model"});
  remove_json_path(*document, {"provider", "openai", "options", "apiKey"});
  remove_json_path(*document, {"provider", "openai", "options", "baseURL"});
  return write_json_pretty(path, *document, kSecretFile);
}

AgentStep clear_agent_config(std::string_view agent) {
  auto row = agent_config_row(agent);
  if (!row) return std::unexpected(row.error());
  return (*row)->clear();
}

}  // namespace mireval::config
