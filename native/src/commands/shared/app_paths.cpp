#include "commands/shared/app_paths.hpp"

#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/path_text.hpp"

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

// uv reads its user file from the roaming folder on Windows (%APPDATA%) and from
// XDG_CONFIG_HOME, else ~/.config, elsewhere: the roaming folder of each platform.
fs::path uv_toml_path() {
  if (auto roaming = platform::roaming_app_data_dir()) return *roaming / "uv" / "uv.toml";
  return home_dir_or_current() / "AppData" / "Roaming" / "uv" / "uv.toml";
}

fs::path claude_settings_path() { return home_dir_or_current() / ".claude" / "settings.json"; }

fs::path codex_config_path() { return home_dir_or_current() / ".codex" / "config.toml"; }

fs::path codex_env_path() { return home_dir_or_current() / ".codex" / ".env"; }

// OpenCode finds its folder the same way on every system, Windows included: XDG_CONFIG_HOME
// when it is set, else the home folder's .config.
fs::path opencode_config_path() {
  if (auto config_home = platform::env_store::get("XDG_CONFIG_HOME"); config_home && !config_home->empty()) {
    return platform::path_from_text(*config_home) / "opencode" / "opencode.json";
  }
  return home_dir_or_current() / ".config" / "opencode" / "opencode.json";
}

fs::path earlier_opencode_config_path() {
  if (auto roaming = platform::roaming_app_data_dir()) return *roaming / "opencode" / "opencode.json";
  return home_dir_or_current() / ".config" / "opencode" / "opencode.json";
}

}  // namespace mireval::commands
