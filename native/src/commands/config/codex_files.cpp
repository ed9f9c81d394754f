#include "commands/config/codex_files.hpp"

#include <fmt/format.h>

#include <array>

#include "base/text.hpp"
#include "commands/config/relay_settings.hpp"
#include "config_files/text_lines.hpp"
#include "config_files/toml_lines.hpp"
#include "config_files/toml_sections.hpp"
#include "config_files/toml_tables.hpp"

namespace mireval::config {

namespace fs = std::filesystem;

namespace {

bool is_env_key_line(std::string_view line) { return commands::parse_line_key(line) == kCodexKeyVariable; }

std::string env_key_line(std::string_view api_key) { return fmt::format("{} = {}", kCodexKeyVariable, api_key); }

void insert_at(std::vector<std::string>& lines, std::size_t index, std::initializer_list<std::string> added) {
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index), added);
}

std::string toml_quoted_line(std::string_view key, std::string_view value) {
  return fmt::format("{} = {}", key, commands::toml_basic_string(value));
}

}  // namespace

void set_codex_root_keys(std::vector<std::string>& lines, std::string_view model) {
  // Drop the root's old lines of the three keys (with the further lines of a value that spans
  // lines); the root ends at the first header of either kind.
  const std::vector<commands::TomlLine> kinds = commands::classify_toml_lines(lines);
  std::vector<std::string> kept;
  kept.reserve(lines.size() + 4);
  bool in_root = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (kinds[i].is_header()) in_root = false;
    if (in_root && (kinds[i].is_key("model_provider") || kinds[i].is_key("model") || kinds[i].is_key("sandbox_mode"))) {
      i = commands::last_line_of_value(kinds, i);
      continue;
    }
    kept.push_back(std::move(lines[i]));
  }

  // The first line that is neither blank nor a comment, pulled back over the blank lines above it.
  std::size_t at = 0;
  while (at < kept.size() && (commands::is_blank(kept[at]) || base::trim(kept[at]).starts_with('#'))) ++at;
  while (at > 0 && commands::is_blank(kept[at - 1])) {
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(at - 1));
    --at;
  }
  const bool followed = at < kept.size();
  insert_at(kept, at,
            {toml_quoted_line("model_provider", kCodexProvider), toml_quoted_line("model", model),
             toml_quoted_line("sandbox_mode", "workspace-write")});
  if (followed) insert_at(kept, at + 3, {std::string()});
  lines = std::move(kept);
}

std::expected<void, std::string> set_codex_provider(std::vector<std::string>& lines) {
  const std::array<std::pair<std::string_view, std::string>, 4> keys = {{
      {"name", std::string(kCodexProvider)},
      {"base_url", relay_base_url() + "/v1"},
      {"wire_api", "responses"},
      {"env_key", std::string(kCodexKeyVariable)},
  }};
  for (const auto& [key, value] : keys) {
    auto placed = commands::set_table_key(lines, kCodexProviderSection, key, commands::toml_basic_string(value));
    if (!placed) return std::unexpected(placed.error());
    if (!*placed) commands::set_toml_key(lines, kCodexProviderSection, key, toml_quoted_line(key, value));
  }
  return {};
}

std::expected<void, std::string> ensure_sandbox_network_access(std::vector<std::string>& lines) {
  constexpr std::string_view kLine = "network_access = true";
  auto placed = commands::set_table_key(lines, kCodexSandboxSection, "network_access", "true");
  if (!placed) return std::unexpected(placed.error());
  if (*placed) return {};

  // After the provider's table: before the next header, or at the end.
  const std::vector<commands::TomlLine> kinds = commands::classify_toml_lines(lines);
  std::size_t at = lines.size();
  std::size_t i = 0;
  while (i < lines.size() && !kinds[i].is_table(kCodexProviderSection)) ++i;
  for (++i; i < lines.size(); ++i) {
    if (kinds[i].is_header()) {
      at = i;
      break;
    }
  }
  const bool followed = at < lines.size();
  insert_at(lines, at, {std::string(), "[" + std::string(kCodexSandboxSection) + "]", std::string(kLine)});
  if (followed) insert_at(lines, at + 3, {std::string()});
  return {};
}

std::expected<void, std::string> remove_codex_relay_keys(std::vector<std::string>& lines) {
  for (std::string_view key : {"model_provider", "model"}) commands::remove_toml_key(lines, std::nullopt, key);
  // Codex refuses a provider without a name, and with it the whole file: what is left of the
  // provider (a header, the user's own keys, its http_headers) goes with the relay's keys.
  return commands::remove_table(lines, kCodexProviderSection);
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
