#include "commands/shared/app_paths.hpp"

#include <fmt/format.h>

#include "platform/known_folders.hpp"
#include "platform/whole_file.hpp"

namespace mireval::commands {

namespace fs = std::filesystem;

fs::path home_dir_or_current() { return platform::home_dir().value_or(fs::path(".")); }

fs::path app_data_dir() { return home_dir_or_current() / ".kovrin-agent"; }

fs::path installer_cache_dir() { return app_data_dir() / "cache"; }

fs::path npmrc_path() { return home_dir_or_current() / ".npmrc"; }

fs::path pip_ini_path() {
  if (auto roaming = platform::roaming_app_data_dir()) return *roaming / "pip" / "pip.ini";
  return home_dir_or_current() / "AppData" / "Roaming" / "pip" / "pip.ini";
}

fs::path uv_toml_path() { return home_dir_or_current() / ".config" / "uv" / "uv.toml"; }

fs::path claude_settings_path() { return home_dir_or_current() / ".claude" / "settings.json"; }

fs::path codex_config_path() { return home_dir_or_current() / ".codex" / "config.toml"; }

fs::path codex_env_path() { return home_dir_or_current() / ".codex" / ".env"; }

fs::path opencode_config_path() {
  if (auto roaming = platform::roaming_app_data_dir()) return *roaming / "opencode" / "opencode.json";
  return home_dir_or_current() / ".config" / "opencode" / "opencode.json";
}

std::expected<void, std::string> ensure_parent_dir(const fs::path& path) {
  if (auto made = platform::make_folder(path.parent_path()); !made) {
    return std::unexpected(fmt::format("创建目录失败: {}", made.error().text()));
  }
  return {};
}

}  // namespace mireval::commands
