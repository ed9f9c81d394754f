// Codex's config.toml and .env, edited line by line.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/config/backups.hpp"

namespace mireval::config {

// Drops the root lines of model_provider, model and sandbox_mode and writes the three afresh at
// the top of the root's content (after leading comments).
std::expected<void, std::string> set_codex_root_keys(CallBackups& backups, const std::filesystem::path& config,
                                                     std::string_view model);

// The four keys of the relay's provider table.
std::expected<void, std::string> set_codex_provider(CallBackups& backups, const std::filesystem::path& config);

// network_access = true in [sandbox_workspace_write]; a missing table goes after the provider's.
std::expected<void, std::string> ensure_sandbox_network_access(CallBackups& backups,
                                                               const std::filesystem::path& config);

// Makes "OPENAI_KOVRIN_API_KEY = {key}" the one key line of .env, in the place of the first.
std::expected<void, std::string> set_env_file_key(CallBackups& backups, const std::filesystem::path& env_file,
                                                  std::string_view api_key);

// Removes every key line of .env, with one backup; a file without one is left untouched.
std::expected<void, std::string> remove_env_file_key(const std::filesystem::path& env_file);

// The value of the first key line of .env, unquoted; none when missing or unreadable.
std::optional<std::string> read_codex_api_key(const std::filesystem::path& env_file);

}  // namespace mireval::config
