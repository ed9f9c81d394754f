// Codex's config.toml (as a TOML document) and .env (as lines), edited in memory; the callers
// read and write the files.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config_files/toml_document.hpp"

namespace mireval::config {

// The relay in config.toml: model_provider, model and sandbox_mode as the root's first keys,
// the provider's four keys in "model_providers.kovrin" and network_access = true in the sandbox
// table, each table in the form the file already gives it (a missing one placed by the
// document). Error (see commands::TomlDocument::set) when an inline table that holds one cannot
// be edited.
std::expected<void, std::string> set_codex_relay(commands::TomlDocument& config, std::string_view model);

// Removes the root keys model_provider and model and the provider's table whole, in every form
// the file gives it; the sandbox table stays. Error as set_codex_relay's.
std::expected<void, std::string> remove_codex_relay(commands::TomlDocument& config);

// The provider's base_url, as the read-back shows it.
std::optional<std::string> read_codex_base_url(const commands::TomlDocument& config);

// Makes "OPENAI_KOVRIN_API_KEY = {key}" the one key line of .env, in the place of the first.
void set_env_file_key(std::vector<std::string>& lines, std::string_view api_key);

// Removes every key line of .env; answers whether there was one.
bool remove_env_file_key(std::vector<std::string>& lines);

// The value of the first key line of .env, unquoted; none when missing or unreadable.
std::optional<std::string> read_codex_api_key(const std::filesystem::path& env_file);

}  // namespace mireval::config
