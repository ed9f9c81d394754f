#include <fmt/format.h>

#include "commands/config/agent_config.hpp"
#include "commands/config/agent_table.hpp"
#include "commands/config/change_journal.hpp"
#include "commands/config/codex_files.hpp"
#include "commands/config/input_checks.hpp"
#include "commands/config/opencode_files.hpp"
#include "commands/config/relay_settings.hpp"
#include "commands/config/user_env.hpp"
#include "commands/shared/app_paths.hpp"
#include "config_files/backups.hpp"
#include "config_files/config_files.hpp"
#include "config_files/json_files.hpp"
#include "config_files/text_lines.hpp"
#include "config_files/toml_check.hpp"
#include "config_files/toml_document.hpp"

namespace mireval::config {

AgentStep apply_claude_config(std::string_view api_key, std::string_view model) {
  // The backup is taken by the journal, right before the file's change.
  const auto path = commands::claude_settings_path();
  auto settings = commands::read_json_file(path);
  if (!settings) return std::unexpected(settings.error());
  if (settings->is_object()) {
    settings->erase("model");
    // Claude Code sends the user's own Anthropic key (x-api-key) beside the relay's token when
    // it has one: to the relay, a third party. The backup keeps them.
    settings->erase(std::string(kClaudeKeyHelperSetting));
  }
  commands::remove_json_path(*settings, {"env", kAnthropicOwnKeyVariable});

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
    commands::set_json_path(*settings, {"env", variable.name}, std::string(variable.value));
  }
  ChangeJournal journal;
  for (const Variable& variable : variables) {
    if (auto set = journal.set_variable(variable.name, variable.value); !set) return set;
  }
  return journal.change_file(path, [&] { return commands::write_json_pretty(path, *settings, commands::kSecretFile); });
}

// Every edit is worked out, and the TOML checked, before the first change.
AgentStep apply_codex_config(std::string_view api_key, std::string_view model) {
  const auto config = commands::codex_config_path();
  const auto env_file = commands::codex_env_path();
  auto config_text = commands::read_lines(config);
  if (!config_text) return std::unexpected(config_text.error());
  auto document = commands::TomlDocument::from_lines(config_text->lines);
  if (!document) return std::unexpected(document.error());
  if (auto set = set_codex_relay(*document, model); !set) return set;
  const commands::TextLines new_config{config_text->byte_order_mark, document->lines()};
  if (auto valid = commands::check_toml_edit(*config_text, new_config); !valid) return valid;
  auto new_env = commands::read_lines(env_file);
  if (!new_env) return std::unexpected(new_env.error());
  set_env_file_key(new_env->lines, api_key);

  ChangeJournal journal;
  if (auto r = journal.change_file(config, [&] { return commands::write_lines(config, new_config); }); !r) return r;
  auto write_env = [&] { return commands::write_lines(env_file, *new_env, commands::kSecretFile); };
  if (auto r = journal.change_file(env_file, write_env); !r) return r;
  return journal.set_variable(kCodexKeyVariable, api_key);
}

AgentStep apply_opencode_config(std::string_view api_key, std::string_view model) {
  // The backup is taken by the journal, right before the file's change. OpenCode reads
  // opencode.jsonc over opencode.json: when there is one, that is the file to change.
  const auto path = opencode_file_in_force();
  auto document = read_opencode_file(path);
  if (!document) return std::unexpected(document.error());
  set_opencode_relay(*document, api_key, model);
  ChangeJournal journal;
  return journal.change_file(path, [&] { return commands::write_json_pretty(path, *document, commands::kSecretFile); });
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
