// Codex's config.toml and .env, edited as lists of lines in memory; the callers read and
// write the files.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mireval::config {

// Drops the root lines of model_provider, model and sandbox_mode and writes the three afresh at
// the top of the root's content (after leading comments).
void set_codex_root_keys(std::vector<std::string>& lines, std::string_view model);

// The four keys of the relay's provider table, in the table the file already has (under its
// header, as dotted keys or inline, edited in place); a file without one gets
// "[model_providers.kovrin]". Error (see commands::set_table_key) when an inline table that
// holds it cannot be edited.
std::expected<void, std::string> set_codex_provider(std::vector<std::string>& lines);

// network_access = true in the sandbox table wherever the file has it; a missing table goes
// after the provider's header. Error as set_codex_provider's.
std::expected<void, std::string> ensure_sandbox_network_access(std::vector<std::string>& lines);

// Removes the root keys model_provider and model and the provider's table whole, in every form
// the file gives it. Error as set_codex_provider's.
std::expected<void, std::string> remove_codex_relay_keys(std::vector<std::string>& lines);

// Makes "OPENAI_KOVRIN_API_KEY = {key}" the one key line of .env, in the place of the first.
void set_env_file_key(std::vector<std::string>& lines, std::string_view api_key);

// Removes every key line of .env; answers whether there was one.
bool remove_env_file_key(std::vector<std::string>& lines);

// The value of the first key line of .env, unquoted; none when missing or unreadable.
std::optional<std::string> read_codex_api_key(const std::filesystem::path& env_file);

}  // namespace mireval::config
