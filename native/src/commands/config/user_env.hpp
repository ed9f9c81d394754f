// The signed-in user's persistent environment variables (HKCU\Environment), changed through
// the "reg" program. The application's own environment is never changed.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.hpp"

namespace mireval::config {

// Backs the variable's value in the application's own environment up to
// backups\env\{name}.{%Y%m%d%H%M%S}.bak (five kept per variable), then stores `value` as a
// REG_SZ user variable. A "reg" that cannot be started, or that runs and fails, is an error:
// "设置环境变量 {} 失败: {}". Other errors: "创建环境变量备份目录失败: {}",
// "备份环境变量 {} 失败: {}" and those of commands::prune_backups.
std::expected<void, std::string> set_user_env_var(std::string_view name, std::string_view value);

// Deletes the user variable; one that does not exist is a success. Error: "删除环境变量 {} 失败: {}".
std::expected<void, std::string> delete_user_env_var(std::string_view name);

// The user variable as the registry holds it (its type and unexpanded value); none when it is
// not there. Error: "读取环境变量 {} 失败: {}".
std::expected<std::optional<platform::RegistryValue>, std::string> read_user_env_var(std::string_view name);

// Puts a user variable back as `was` held it: stored again with its own type, or deleted when
// it was not there. No backup is taken: this undoes a change of the same call.
// Errors: "设置环境变量 {} 失败: {}", "删除环境变量 {} 失败: {}".
std::expected<void, std::string> restore_user_env_var(std::string_view name,
                                                      const std::optional<platform::RegistryValue>& was);

}  // namespace mireval::config
