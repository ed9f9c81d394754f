#include "commands/config/agent_config.hpp"
#include "commands/config/agent_table.hpp"
#include "commands/config/change_journal.hpp"
#include "commands/config/codex_files.hpp"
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

// After a clear no relay key stays configured anywhere: the four variables that applying sets
// are all deleted, not the model alone.
AgentStep clear_claude_config() {
  const auto path = commands::claude_settings_path();
  std::optional<commands::JsonValue> settings;
  if (commands::metadata_readable(path)) {
    auto read = commands::read_json_file(path);
    if (!read) return std::unexpected(read.error());
    settings = std::move(*read);
    commands::remove_json_path(*settings, {"model"});
    for (std::string_view name : kClaudeVariables) commands::remove_json_path(*settings, {"env", name});
  }
  ChangeJournal journal;
  for (std::string_view name : kClaudeVariables) {
    if (auto deleted = journal.delete_variable(name); !deleted) return deleted;
  }
  if (!settings) return {};
  return journal.change_file(path, [&] { return commands::write_json_pretty(path, *settings, commands::kSecretFile); });
}

// Both files' edits are worked out, and the TOML checked, before the first change.
AgentStep clear_codex_config() {
  const auto config = commands::codex_config_path();
  const auto env_file = commands::codex_env_path();
  const bool has_config = commands::metadata_readable(config);
  auto config_text = commands::read_lines(config);
  if (!config_text) return std::unexpected(config_text.error());
  auto document = commands::TomlDocument::from_lines(config_text->lines);
  if (!document) return std::unexpected(document.error());
  if (auto removed = remove_codex_relay(*document); !removed) return removed;
  const commands::TextLines new_config{config_text->byte_order_mark, document->lines()};
  if (auto valid = commands::check_toml_edit(*config_text, new_config); !valid) return valid;
  // The key itself lives in .env: it goes too.
  auto new_env = commands::read_lines(env_file);
  if (!new_env) return std::unexpected(new_env.error());
  const bool env_changes = remove_env_file_key(new_env->lines);

  ChangeJournal journal;
  if (auto deleted = journal.delete_variable(kCodexKeyVariable); !deleted) return deleted;
  if (has_config) {
    if (auto r = journal.change_file(config, [&] { return commands::write_lines(config, new_config); }); !r) return r;
  }
  if (!env_changes) return {};
  return journal.change_file(env_file,
                             [&] { return commands::write_lines(env_file, *new_env, commands::kSecretFile); });
}

// The files OpenCode reads (opencode.json and opencode.jsonc), and the one earlier versions wrote
// where OpenCode (on Windows) never looks: each may hold the relay key. All are read before any
// changes.
AgentStep clear_opencode_config() {
  std::vector<std::filesystem::path> paths{commands::opencode_config_path(), commands::opencode_jsonc_path()};
  if (auto earlier = commands::earlier_opencode_config_path(); earlier != paths.front()) paths.push_back(earlier);
  struct Edit {
    std::filesystem::path path;
    commands::JsonValue document;
  };
  std::vector<Edit> edits;
  for (const auto& path : paths) {
    if (!commands::metadata_readable(path)) continue;
    auto document = read_opencode_file(path);
    if (!document) return std::unexpected(document.error());
    remove_opencode_relay(*document);
    edits.push_back({path, std::move(*document)});
  }
  ChangeJournal journal;
  for (const Edit& edit : edits) {
    auto write = [&] { return commands::write_json_pretty(edit.path, edit.document, commands::kSecretFile); };
    if (auto changed = journal.change_file(edit.path, write); !changed) return changed;
  }
  return {};
}

AgentStep clear_agent_config(std::string_view agent) {
  auto row = agent_config_row(agent);
  if (!row) return std::unexpected(row.error());
  return (*row)->clear();
}

}  // namespace mireval::config
