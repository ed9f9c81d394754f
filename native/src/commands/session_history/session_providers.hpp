// The two agents whose conversation logs are listed: where each keeps its index and its logs.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mireval::session_history {

enum class Provider { Codex, Claude };

struct ProviderProfile {
  Provider provider;
  std::string_view name;        // "codex", "claude"
  std::string_view folder;      // in the home folder
  std::string_view index_file;  // in that folder
  std::string_view index_id_key;
  std::string_view index_title_key;
  std::string_view log_root;  // in that folder
  std::string_view default_title;
  std::string_view folder_variable;  // names the folder in place of `folder` when set
  // How many folders below the log root the conversations lie; none: at any depth. Claude Code
  // keeps one folder per project, and below it each conversation's own folder (its subagents'
  // logs, its tool results), which holds no conversation of its own.
  std::optional<std::size_t> log_depth;
};

const ProviderProfile& profile_of(Provider provider);

// The profile of an already lower-cased provider name. Error: "不支持的会话类型: {}".
std::expected<ProviderProfile, std::string> provider_profile(std::string_view lower_name);

// The provider lower-cased, which is then "codex" or "claude". Error: "不支持的会话类型: {}".
std::expected<std::string, std::string> normalize_session_provider(std::string_view provider);

// The agent's folder: its variable's (CODEX_HOME, CLAUDE_CONFIG_DIR) when set, else home/.codex
// or home/.claude.
std::filesystem::path agent_folder_of(const ProviderProfile& profile, const std::filesystem::path& home);

// The agent's folder's "sessions" or "projects".
std::filesystem::path log_root_of(const ProviderProfile& profile, const std::filesystem::path& home);

}  // namespace mireval::session_history
