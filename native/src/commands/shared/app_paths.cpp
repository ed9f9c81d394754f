#include "commands/shared/app_paths.hpp"

#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/path_text.hpp"
#include "platform/registry.hpp"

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

namespace {

// A user variable's value as a program started now receives it; none when it is not a text.
std::optional<std::string> user_variable_text(std::string_view name) {
  auto stored = platform::read_environment_value(platform::RegistryHive::CurrentUser, name);
  if (!stored || !*stored) return std::nullopt;
  const platform::RegistryValue& value = **stored;
  if (value.type == "REG_SZ") return value.data;
  if (value.type != "REG_EXPAND_SZ") return std::nullopt;
  return platform::expand_env_references(value.data, platform::env_store::snapshot());
}

}  // namespace

std::optional<fs::path> agent_folder_variable(std::string_view name) {
  auto value = user_variable_text(name);
  if (!value || value->empty()) value = platform::env_store::get(name);
  if (!value || value->empty()) return std::nullopt;
  return platform::path_from_text(*value);
}

fs::path codex_home_dir() { return agent_folder_variable("CODEX_HOME").value_or(home_dir_or_current() / ".codex"); }

fs::path claude_config_dir() {
  return agent_folder_variable("CLAUDE_CONFIG_DIR").value_or(home_dir_or_current() / ".claude");
}

fs::path claude_settings_path() { return claude_config_dir() / "settings.json"; }

fs::path codex_config_path() { return codex_home_dir() / "config.toml"; }

fs::path codex_env_path() { return codex_home_dir() / ".env"; }

// OpenCode finds its folder the same way on every system, Windows included: XDG_CONFIG_HOME
// when it is set, else the home folder's .config.
fs::path opencode_config_path() {
  if (auto config_home = platform::env_store::get("XDG_CONFIG_HOME"); config_home && !config_home->empty()) {
    return platform::path_from_text(*config_home) / "opencode" / "opencode.json";
  }
  return home_dir_or_current() / ".config" / "opencode" / "opencode.json";
}

fs::path opencode_jsonc_path() { return opencode_config_path().replace_filename("opencode.jsonc"); }

fs::path earlier_opencode_config_path() {
  if (auto roaming = platform::roaming_app_data_dir()) return *roaming / "opencode" / "opencode.json";
  return home_dir_or_current() / ".config" / "opencode" / "opencode.json";
}

}  // namespace mireval::commands
