// The two agents whose conversation logs are listed: where each keeps its index and its logs.
#pragma once

#include <expected>
#include <filesystem>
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
};

const ProviderProfile& profile_of(Provider provider);

// The profile of an already lower-cased provider name. Error: "不支持的会话类型: {}".
std::expected<ProviderProfile, std::string> provider_profile(std::string_view lower_name);

// The provider lower-cased, which is then "codex" or "claude". Error: "不支持的会话类型: {}".
std::expected<std::string, std::string> normalize_session_provider(std::string_view provider);

// home/.codex/sessions or home/.claude/projects.
std::filesystem::path log_root_of(const ProviderProfile& profile, const std::filesystem::path& home);

}  // namespace mireval::session_history
