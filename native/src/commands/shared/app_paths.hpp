// Where the application keeps its own files, and where it finds the configuration files of
// the tools it configures. Every function looks the base folders up afresh and none of them
// touches the disk.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mireval::commands {

// The user's home folder, or "." (the current folder) when it cannot be found.
std::filesystem::path home_dir_or_current();

// ".kovrin-agent" in the home folder; holds "cache", "logs" and "backups". Creates nothing.
std::filesystem::path app_data_dir();

// The folder "cache" of the application data folder, where vendor installers are downloaded.
std::filesystem::path installer_cache_dir();

// Where each program reads its file (docs/native.md says why, system by system). "roaming" is
// %APPDATA% on Windows and XDG_CONFIG_HOME, else ~/.config, on Linux.
std::filesystem::path npmrc_path();            // home\.npmrc
std::filesystem::path pip_ini_path();          // roaming\pip\pip.ini, else home\AppData\Roaming\pip\pip.ini
std::filesystem::path uv_toml_path();          // roaming\uv\uv.toml, else home\AppData\Roaming\uv\uv.toml
std::filesystem::path claude_settings_path();  // claude_config_dir()\settings.json
std::filesystem::path codex_config_path();     // codex_home_dir()\config.toml
std::filesystem::path codex_env_path();        // codex_home_dir()\.env

// The folder that an agent reads its files from when the variable `name` points it elsewhere:
// the user variable first (it is laid over the application's own in every program the
// application starts), else the application's own; none when neither is set or both are empty.
std::optional<std::filesystem::path> agent_folder_variable(std::string_view name);
// CODEX_HOME, else home\.codex: where Codex keeps its configuration and its conversations.
std::filesystem::path codex_home_dir();
// CLAUDE_CONFIG_DIR, else home\.claude: Claude Code's settings and conversations.
std::filesystem::path claude_config_dir();
// %XDG_CONFIG_HOME%\opencode\opencode.json, else home\.config\opencode\opencode.json
std::filesystem::path opencode_config_path();
// opencode.jsonc beside it, which OpenCode reads after opencode.json, over it.
std::filesystem::path opencode_jsonc_path();
// Where earlier versions wrote OpenCode's file (roaming\opencode\opencode.json, else
// home\.config\opencode\opencode.json): on Windows a place OpenCode never reads, still holding
// the relay key that clearing removes. On Linux it is opencode_config_path().
std::filesystem::path earlier_opencode_config_path();

}  // namespace mireval::commands
