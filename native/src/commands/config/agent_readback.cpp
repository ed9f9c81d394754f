#include "commands/config/agent_config.hpp"
#include "commands/config/agent_table.hpp"
#include "commands/config/codex_files.hpp"
#include "commands/config/relay_settings.hpp"
#include "commands/shared/app_paths.hpp"
#include "config_files/json_files.hpp"
#include "config_files/text_lines.hpp"
#include "config_files/toml_document.hpp"

namespace mireval::config {

nlohmann::ordered_json AgentConfigView::to_json() const {
  auto field = [](const std::optional<std::string>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json();
  };
  return {{"api_key", field(api_key)}, {"base_url", field(base_url)}, {"model", field(model)}};
}

AgentConfigView read_claude_config() {
  const auto path = commands::claude_settings_path();
  AgentConfigView view;
  view.api_key = commands::read_json_string(path, {"env", "ANTHROPIC_AUTH_TOKEN"});
  view.base_url = commands::read_json_string(path, {"env", "ANTHROPIC_BASE_URL"});
  view.model = commands::read_json_string(path, {"env", "ANTHROPIC_MODEL"});
  if (!view.model) view.model = commands::read_json_string(path, {"model"});
  return view;
}

AgentConfigView read_codex_config() {
  AgentConfigView view;
  view.api_key = read_codex_api_key(commands::codex_env_path());
  // Line by line: a line that is not UTF-8 costs only that line.
  auto config = commands::read_lines(commands::codex_config_path());
  if (!config) return view;
  if (auto document = commands::TomlDocument::from_lines(std::move(config->lines))) {
    view.base_url = read_codex_base_url(*document);
    view.model = document->value({}, "model");
  }
  return view;
}

nlohmann::ordered_json get_agent_configs() {
  nlohmann::ordered_json configs = nlohmann::ordered_json::object();
  for (const AgentConfigRow& row : agent_config_rows()) {
    if (row.read_back) configs[std::string(row.agent)] = row.read_back().to_json();
  }
  return configs;
}

}  // namespace mireval::config
