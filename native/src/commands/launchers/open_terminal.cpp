#include "commands/launchers/open_terminal.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <vector>

#include "commands/config/agent_terminal_env.hpp"
#include "commands/shared/powershell_text.hpp"
#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/os_error.hpp"
#include "platform/path_text.hpp"
#include "platform/process.hpp"

namespace mireval::launchers {
namespace {

namespace fs = std::filesystem;

using Failure = std::unexpected<std::string>;

Failure refuse(const std::string& why) { return Failure(fmt::format("打开终端失败: {}", why)); }

Failure no_folder(const std::string& path) { return refuse(fmt::format("目录不存在: {}", path)); }

// The folder the window opens at, and the text its script names it by.
struct WindowFolder {
  fs::path folder;
  std::string script_text;
};

// "~" is the home folder (PowerShell reads it so too, even after -LiteralPath). A relative
// path is made absolute against our own current folder, where the window would have resolved
// it: the window starts in the folder, so the script must not resolve it a second time.
std::expected<WindowFolder, std::string> window_folder(const std::string& path) {
  // No folder name holds these; on a command line a NUL would cut the script short.
  if (path.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos) {
    return refuse("目录路径不能包含换行或空字符");
  }
  if (path == "~") {
    auto home = platform::home_dir();
    if (!home) return refuse("无法定位用户主目录");
    return WindowFolder{*home, path};
  }
  const fs::path given = platform::path_from_text(path);
  if (given.empty()) return no_folder(path);
  if (given.is_absolute()) return WindowFolder{given, path};
  std::error_code ec;
  fs::path absolute = fs::absolute(given, ec);
  if (ec) return refuse(platform::os_error(ec).text());
  std::string text = platform::path_text(absolute);
  return WindowFolder{std::move(absolute), std::move(text)};
}

std::expected<void, std::string> check_is_folder(const fs::path& folder, const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  if (status.type() == fs::file_type::not_found) return no_folder(path);
  if (ec) return refuse(platform::os_error(ec).text());
  if (!fs::is_directory(status)) return refuse(fmt::format("不是目录: {}", path));
  return {};
}

// "Set-Location -LiteralPath '{folder}'; {command}", or without "; {command}" for an empty
// command. -LiteralPath takes "[" and "]" as the letters they are; plain cd would read them as
// a wildcard pattern and miss a folder such as "[2024] 新建".
std::string terminal_script(const std::string& folder_text, const std::string& command) {
  const std::string change =
      fmt::format("Set-Location -LiteralPath '{}'", commands::quote_powershell_single(folder_text));
  if (command.empty()) return change;
  return fmt::format("{}; {}", change, command);
}

// The arguments PowerShell receives.
std::vector<std::string> terminal_window_args(const std::string& script) {
  return {"-NoLogo", "-NoProfile", "-ExecutionPolicy", "Bypass", "-NoExit", "-Command", script};
}

}  // namespace

std::expected<void, std::string> open_terminal_in_path(const std::string& path, const std::string& command,
                                                       const std::optional<std::string>& agent) {
  auto folder = window_folder(path);
  if (!folder) return std::unexpected(folder.error());
  if (auto checked = check_is_folder(folder->folder, path); !checked) return checked;

  platform::ProcessRequest request;
  request.program = "powershell";
  request.args = terminal_window_args(terminal_script(folder->script_text, command));
  // The window starts in the folder too, so it is there even before the script runs.
  request.cwd = folder->folder;
  platform::Environment env = platform::env_store::snapshot();
  for (std::string_view name : config::withheld_session_variables()) env.remove(name);
  if (agent) {
    for (const auto& [name, value] : config::agent_terminal_env(*agent)) env.set(name, value);
  }
  request.env = std::move(env);
  // No creation flag: the console program gets a visible window of its own.
  request.creation_flags = 0;
  if (auto started = platform::start_detached(request); !started) {
    return std::unexpected(fmt::format("打开终端失败: {}", started.error().text()));
  }
  return {};
}

}  // namespace mireval::launchers
