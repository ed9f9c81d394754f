#include "commands/config/user_env.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <vector>

#include "base/text.hpp"
#include "commands/shared/app_paths.hpp"
#include "config_files/backups.hpp"
#include "config_files/config_files.hpp"
#include "commands/shared/reg_program.hpp"
#include "platform/atomic_file.hpp"
#include "platform/environment.hpp"
#include "platform/local_time.hpp"
#include "platform/path_text.hpp"
#include "platform/registry.hpp"

namespace mireval::config {

namespace fs = std::filesystem;

namespace {

// Runs "reg" and answers nothing when it ran and succeeded, else the reason: the system's
// error when it could not be started, what it said when it failed, or its exit code when it
// failed silently.
std::optional<std::string> reg_failure(std::vector<std::string> args) {
  auto output = commands::run_reg(std::move(args));
  if (!output) return output.error().text();
  if (output->exit_code == 0) return std::nullopt;
  if (std::string said = commands::reg_said(*output); !said.empty()) return said;
  return fmt::format("exit code {}", output->exit_code);
}

std::string own_value(std::string_view name) {
  auto value = platform::env_store::get(name);
  if (!value || !base::is_valid_utf8(*value)) return {};
  return *value;
}

}  // namespace

std::expected<void, std::string> set_user_env_var(std::string_view name, std::string_view value) {
  const std::string stamp = platform::format_local_time_now("%Y%m%d%H%M%S");
  const fs::path folder = commands::app_data_dir() / "backups" / "env";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(fmt::format("创建环境变量备份目录失败: {}", platform::os_error(ec).text()));

  // The old value may be a relay key: the backup is readable by the user alone.
  const std::string backup = fmt::format("{}={}", name, own_value(name));
  const fs::path backup_path = folder / platform::path_from_text(fmt::format("{}.{}.bak", name, stamp));
  if (auto written = platform::write_file_atomic(backup_path, backup, commands::kSecretFile); !written) {
    return std::unexpected(fmt::format("备份环境变量 {} 失败: {}", name, written.error().text()));
  }
  if (auto pruned = commands::prune_backups(folder, fmt::format("{}.", name)); !pruned) return pruned;

  const std::string key(commands::kUserEnvironmentRegKey);
  std::vector<std::string> args = {"add", key, "/v", std::string(name), "/t", "REG_SZ", "/d", std::string(value), "/f"};
  if (auto failure = reg_failure(std::move(args))) {
    return std::unexpected(fmt::format("设置环境变量 {} 失败: {}", name, *failure));
  }
  return {};
}

std::expected<std::optional<platform::RegistryValue>, std::string> read_user_env_var(std::string_view name) {
  auto value = platform::read_environment_value(platform::RegistryHive::CurrentUser, name);
  if (!value) return std::unexpected(fmt::format("读取环境变量 {} 失败: {}", name, value.error().text()));
  return std::move(*value);
}

std::expected<void, std::string> restore_user_env_var(std::string_view name,
                                                      const std::optional<platform::RegistryValue>& was) {
  if (!was) return delete_user_env_var(name);
  const std::string key(commands::kUserEnvironmentRegKey);
  if (auto failure = reg_failure({"add", key, "/v", std::string(name), "/t", was->type, "/d", was->data, "/f"})) {
    return std::unexpected(fmt::format("设置环境变量 {} 失败: {}", name, *failure));
  }
  return {};
}

namespace {

// Whether the registry is known to hold no value of that name; false when it cannot be read.
bool known_to_be_gone(std::string_view name) {
  auto existing = platform::read_environment_value(platform::RegistryHive::CurrentUser, name);
  return existing && !existing->has_value();
}

}  // namespace

std::expected<void, std::string> delete_user_env_var(std::string_view name) {
  // reg exits 1 both for a value that does not exist and for a refused deletion: look first,
  // so only a real failure is reported. When the registry cannot be read, reg decides.
  if (known_to_be_gone(name)) return {};
  const std::string key(commands::kUserEnvironmentRegKey);
  if (auto failure = reg_failure({"delete", key, "/v", std::string(name), "/f"})) {
    // Another program (a second instance clearing the same agent) may have deleted it since
    // the look: what was asked for is done.
    if (known_to_be_gone(name)) return {};
    return std::unexpected(fmt::format("删除环境变量 {} 失败: {}", name, *failure));
  }
  return {};
}

}  // namespace mireval::config
