#include "commands/config/codex_files.hpp"

#include <fmt/format.h>

#include <utility>

#include "base/text.hpp"
#include "commands/config/relay_settings.hpp"
#include "config_files/text_lines.hpp"

namespace mireval::config {

namespace fs = std::filesystem;

namespace {

bool is_env_key_line(std::string_view line) { return commands::parse_line_key(line) == kCodexKeyVariable; }

std::string env_key_line(std::string_view api_key) { return fmt::format("{} = {}", kCodexKeyVariable, api_key); }

// The provider's table and the sandbox table, by their parts.
commands::TomlPath provider_table() { return {"model_providers", std::string(kCodexProvider)}; }
commands::TomlPath sandbox_table() { return {std::string(kCodexSandboxSection)}; }

}  // namespace

std::expected<void, std::string> set_codex_relay(commands::TomlDocument& config, std::string_view model) {
  using commands::toml_basic_string;
  const commands::TomlDocument::Entry root[] = {
      {"model_provider", toml_basic_string(kCodexProvider)},
      {"model", toml_basic_string(model)},
      {"sandbox_mode", toml_basic_string("workspace-write")},
  };
  config.set_leading_root_keys(root);
  const std::pair<std::string_view, std::string> provider[] = {
      {"name", std::string(kCodexProvider)},
      {"base_url", relay_base_url() + "/v1"},
      {"wire_api", "responses"},
      {"env_key", std::string(kCodexKeyVariable)},
  };
  for (const auto& [key, value] : provider) {
    if (auto set = config.set(provider_table(), key, toml_basic_string(value)); !set) return set;
  }
  return config.set(sandbox_table(), "network_access", "true");
}

std::expected<void, std::string> remove_codex_relay(commands::TomlDocument& config) {
  for (std::string_view key : {"model_provider", "model"}) {
    if (auto removed = config.remove({std::string(key)}); !removed) return removed;
  }
  // Codex refuses a provider without a name, and with it the whole file: what is left of the
  // provider (a header, the user's own keys, its http_headers) goes with the relay's keys.
  return config.remove(provider_table());
}

std::optional<std::string> read_codex_base_url(const commands::TomlDocument& config) {
  return config.value(provider_table(), "base_url");
}

void set_env_file_key(std::vector<std::string>& lines, std::string_view api_key) {
  std::vector<std::string> out;
  bool placed = false;
  for (std::string& line : lines) {
    if (!is_env_key_line(line)) {
      out.push_back(std::move(line));
    } else if (!placed) {
      out.push_back(env_key_line(api_key));
      placed = true;
    }
  }
  if (!placed) out.push_back(env_key_line(api_key));
  lines = std::move(out);
}

bool remove_env_file_key(std::vector<std::string>& lines) { return std::erase_if(lines, is_env_key_line) > 0; }

std::optional<std::string> read_codex_api_key(const fs::path& env_file) {
  // Line by line: a line that is not UTF-8 (written by some other tool) costs only that line.
  auto text = commands::read_lines(env_file);
  if (!text) return std::nullopt;
  for (const std::string& line : text->lines) {
    if (!base::is_valid_utf8(line) || !is_env_key_line(line)) continue;
    return commands::unquote_value(std::string_view(line).substr(line.find('=') + 1));
  }
  return std::nullopt;
}

}  // namespace mireval::config
