#include "commands/session_history/session_providers.hpp"

#include <fmt/format.h>

#include "base/ascii_case.hpp"
#include "commands/shared/app_paths.hpp"

namespace mireval::session_history {
namespace {

constexpr ProviderProfile kProfiles[] = {
    {Provider::Codex, "codex", ".codex", "session_index.jsonl", "id", "thread_name", "sessions",
     "Untitled Codex Session", "CODEX_HOME", std::nullopt},
    {Provider::Claude, "claude", ".claude", "history.jsonl", "sessionId", "display", "projects",
     "Untitled Claude Session", "CLAUDE_CONFIG_DIR", 1},
};

}  // namespace

const ProviderProfile& profile_of(Provider provider) {
  for (const ProviderProfile& profile : kProfiles) {
    if (profile.provider == provider) return profile;
  }
  return kProfiles[0];  // every Provider has a row above
}

std::expected<ProviderProfile, std::string> provider_profile(std::string_view lower_name) {
  for (const ProviderProfile& profile : kProfiles) {
    if (profile.name == lower_name) return profile;
  }
  return std::unexpected(fmt::format("不支持的会话类型: {}", lower_name));
}

std::expected<std::string, std::string> normalize_session_provider(std::string_view provider) {
  std::string lower = base::ascii_lower(provider);
  if (auto profile = provider_profile(lower); !profile) return std::unexpected(profile.error());
  return lower;
}

std::filesystem::path agent_folder_of(const ProviderProfile& profile, const std::filesystem::path& home) {
  return commands::agent_folder_variable(profile.folder_variable).value_or(home / profile.folder);
}

std::filesystem::path log_root_of(const ProviderProfile& profile, const std::filesystem::path& home) {
  return agent_folder_of(profile, home) / profile.log_root;
}

}  // namespace mireval::session_history
