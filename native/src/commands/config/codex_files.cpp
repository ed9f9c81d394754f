#include "commands/config/codex_files.hpp"

#include <fmt/format.h>

#include <array>
#include <vector>

#include "base/text.hpp"
#include "commands/config/config_files.hpp"
#include "commands/config/relay_settings.hpp"
#include "commands/config/text_lines.hpp"
#include "commands/config/toml_check.hpp"
#include "commands/config/toml_lines.hpp"
#include "commands/config/toml_sections.hpp"

namespace mireval::config {

namespace fs = std::filesystem;

namespace {

bool is_env_key_line(std::string_view line) { return parse_line_key(line) == kCodexKeyVariable; }

std::string env_key_line(std::string_view api_key) { return fmt::format("{} = {}", kCodexKeyVariable, api_key); }

void insert_at(std::vector<std::string>& lines, std::size_t index, std::initializer_list<std::string> added) {
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index), added);
}

// key = "value", the value written as a TOML basic string (backslash, double quote and control
// characters other than tab escaped).
std::string toml_quoted_line(std::string_view key, std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '"': escaped += "\\\""; break;
      case '\b': escaped += "\\b"; break;
      case '\n': escaped += "\\n"; break;
      case '\f': escaped += "\\f"; break;
      case '\r': escaped += "\\r"; break;
      default:
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
          escaped += fmt::format("\\u{:04X}", byte);
        } else {
          escaped += c;
        }
    }
  }
  return fmt::format("{} = \"{}\"", key, escaped);
}

}  // namespace

std::expected<void, std::string> set_codex_root_keys(CallBackups& backups, const fs::path& config,
                                                     std::string_view model) {
  if (auto saved = backups.before_change(config); !saved) return saved;
  auto text = read_lines(config);
  if (!text) return std::unexpected(text.error());

  // Drop the root's old lines of the three keys; the root ends at the first header of either kind.
  const std::vector<TomlLine> kinds = classify_toml_lines(text->lines);
  TextLines edited{text->byte_order_mark, {}};
  std::vector<std::string>& kept = edited.lines;
  bool in_root = true;
  for (std::size_t i = 0; i < text->lines.size(); ++i) {
    if (kinds[i].is_header()) in_root = false;
    const bool relay_key =
        in_root && (kinds[i].is_key("model_provider") || kinds[i].is_key("model") || kinds[i].is_key("sandbox_mode"));
    if (!relay_key) kept.push_back(text->lines[i]);
  }

  // The first line that is neither blank nor a comment, pulled back over the blank lines above it.
  std::size_t at = 0;
  while (at < kept.size() && (is_blank(kept[at]) || base::trim(kept[at]).starts_with('#'))) ++at;
  while (at > 0 && is_blank(kept[at - 1])) {
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(at - 1));
    --at;
  }
  const bool followed = at < kept.size();
  insert_at(kept, at,
            {toml_quoted_line("model_provider", kCodexProvider), toml_quoted_line("model", model),
             toml_quoted_line("sandbox_mode", "workspace-write")});
  if (followed) insert_at(kept, at + 3, {std::string()});
  return write_toml_lines(config, *text, edited);
}

std::expected<void, std::string> set_codex_provider(CallBackups& backups, const fs::path& config) {
  const std::array<std::pair<std::string_view, std::string>, 4> keys = {{
      {"name", std::string(kCodexProvider)},
      {"base_url", relay_base_url() + "/v1"},
      {"wire_api", "responses"},
      {"env_key", std::string(kCodexKeyVariable)},
  }};
  for (const auto& [key, value] : keys) {
    auto set = set_toml_key(backups, config, kCodexProviderSection, key, toml_quoted_line(key, value));
    if (!set) return set;
  }
  return {};
}

std::expected<void, std::string> ensure_sandbox_network_access(CallBackups& backups, const fs::path& config) {
  constexpr std::string_view kLine = "network_access = true";
  auto text = read_lines(config);
  if (!text) return std::unexpected(text.error());
  const std::vector<TomlLine> kinds = classify_toml_lines(text->lines);
  for (const TomlLine& kind : kinds) {
    if (kind.is_table(kCodexSandboxSection)) {
      return set_toml_key(backups, config, kCodexSandboxSection, "network_access", kLine);
    }
  }

  if (auto saved = backups.before_change(config); !saved) return saved;
  TextLines edited = *text;
  std::vector<std::string>& lines = edited.lines;
  // After the provider's table: before the next header, or at the end.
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
  return write_toml_lines(config, *text, edited);
}

std::expected<void, std::string> set_env_file_key(CallBackups& backups, const fs::path& env_file,
                                                  std::string_view api_key) {
  if (auto saved = backups.before_change(env_file); !saved) return saved;
  auto text = read_lines(env_file);
  if (!text) return std::unexpected(text.error());
  std::vector<std::string> out;
  bool placed = false;
  for (std::string& line : text->lines) {
    if (!is_env_key_line(line)) {
      out.push_back(std::move(line));
    } else if (!placed) {
      out.push_back(env_key_line(api_key));
      placed = true;
    }
  }
  if (!placed) out.push_back(env_key_line(api_key));
  text->lines = std::move(out);
  return write_lines(env_file, *text, kSecretFile);
}

std::expected<void, std::string> remove_env_file_key(const fs::path& env_file) {
  auto text = read_lines(env_file);
  if (!text) return std::unexpected(text.error());
  if (std::erase_if(text->lines, is_env_key_line) == 0) return {};
  if (auto saved = backup_file(env_file); !saved) return saved;
  return write_lines(env_file, *text, kSecretFile);
}

std::optional<std::string> read_codex_api_key(const fs::path& env_file) {
  // Line by line: a line that is not UTF-8 (written by some other tool) costs only that line.
  auto text = read_lines(env_file);
  if (!text) return std::nullopt;
  for (const std::string& line : text->lines) {
    if (!base::is_valid_utf8(line) || !is_env_key_line(line)) continue;
    return unquote_value(std::string_view(line).substr(line.find('=') + 1));
  }
  return std::nullopt;
}

}  // namespace mireval::config
