#include "commands/session_history/pinned_projects.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "base/text.hpp"
#include "commands/session_history/session_providers.hpp"
#include "config_files/config_files.hpp"
#include "config_files/json_files.hpp"
#include "platform/known_folders.hpp"
#include "platform/path_text.hpp"
#include "platform/whole_file.hpp"

namespace mireval::session_history {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::string_view kMember = "pinned_projects";

// The settings in their accepted form, or the reason they are not.
std::expected<SessionHistorySettings, std::string> settings_from_text(std::string_view text) {
  if (text.starts_with(commands::kByteOrderMark))
    return std::unexpected(std::string("byte-order mark at line 1, column 1"));
  // The reader keeps the last of two equal keys; a repeated top-level member is refused
  // instead, as the settings have it once.
  int member_count = 0;
  json::parser_callback_t count_member = [&](int depth, json::parse_event_t event, json& parsed) {
    if (depth == 1 && event == json::parse_event_t::key && parsed == kMember) ++member_count;
    return true;
  };
  json root;
  try {
    root = json::parse(text, count_member);
  } catch (const json::exception& e) {
    return std::unexpected(commands::json_error_text(e, text));
  }
  if (!root.is_object()) {
    return std::unexpected(fmt::format("invalid type: {}, expected struct SessionHistorySettings", root.type_name()));
  }
  if (member_count > 1) return std::unexpected(fmt::format("duplicate field `{}`", kMember));

  SessionHistorySettings settings;
  auto pins = root.find(kMember);
  if (pins == root.end()) return settings;
  if (!pins->is_object()) {
    return std::unexpected(fmt::format("invalid type: {}, expected a map for field `{}`", pins->type_name(), kMember));
  }
  for (const auto& [provider, paths] : pins->items()) {
    if (!paths.is_array()) {
      return std::unexpected(
          fmt::format("invalid type: {}, expected a sequence for provider `{}`", paths.type_name(), provider));
    }
    std::vector<std::string> list;
    for (const json& path : paths) {
      if (!path.is_string()) {
        return std::unexpected(
            fmt::format("invalid type: {}, expected a string in provider `{}`", path.type_name(), provider));
      }
      list.push_back(path.get<std::string>());
    }
    settings.pinned_projects[provider] = std::move(list);
  }
  return settings;
}

// roaming\quillfen\session-history.json, else home\quillfen\session-history.json. Creates
// nothing. Error: "无法定位用户配置目录".
std::expected<fs::path, std::string> session_history_settings_path() {
  auto base = platform::roaming_app_data_dir();
  if (!base) base = platform::home_dir();
  if (!base) return std::unexpected(std::string("无法定位用户配置目录"));
  return *base / "quillfen" / "session-history.json";
}

// A missing file gives empty settings. Errors: "读取会话历史配置失败 {}: {}",
// "解析会话历史配置失败 {}: {}".
std::expected<SessionHistorySettings, std::string> load_session_history_settings(const fs::path& path) {
  if (!commands::metadata_readable(path)) return SessionHistorySettings{};
  const std::string shown = platform::path_text(path);
  auto bytes = platform::read_whole_file(path);
  if (!bytes) return std::unexpected(fmt::format("读取会话历史配置失败 {}: {}", shown, bytes.error().text()));
  if (!base::is_valid_utf8(*bytes)) {
    return std::unexpected(fmt::format("读取会话历史配置失败 {}: stream did not contain valid UTF-8", shown));
  }
  auto settings = settings_from_text(*bytes);
  if (!settings) return std::unexpected(fmt::format("解析会话历史配置失败 {}: {}", shown, settings.error()));
  return settings;
}

// Pretty-printed with a two-space indent, no final newline, replacing the file atomically.
// Errors: "创建会话历史配置目录失败 {}: {}", "序列化会话历史配置失败: {}", "写入会话历史配置失败 {}: {}".
std::expected<void, std::string> save_session_history_settings(const fs::path& path,
                                                               const SessionHistorySettings& settings) {
  // Atomically: a crash part-way must not leave a file that every pin command then refuses.
  auto written = platform::write_json_file(path, json{{kMember, settings.pinned_projects}});
  if (written) return {};
  const std::string& reason = written.error().text;
  switch (written.error().step) {
    case platform::JsonWriteStep::MakeFolder:
      return std::unexpected(
          fmt::format("创建会话历史配置目录失败 {}: {}", platform::path_text(path.parent_path()), reason));
    case platform::JsonWriteStep::Serialize: return std::unexpected(fmt::format("序列化会话历史配置失败: {}", reason));
    case platform::JsonWriteStep::Write: break;
  }
  return std::unexpected(fmt::format("写入会话历史配置失败 {}: {}", platform::path_text(path), reason));
}

std::expected<SessionHistorySettings, std::string> load_current() {
  auto path = session_history_settings_path();
  if (!path) return std::unexpected(path.error());
  return load_session_history_settings(*path);
}

}  // namespace

std::expected<std::vector<std::string>, std::string> set_session_project_pinned(std::string_view provider,
                                                                                std::string_view project_path,
                                                                                bool pinned) {
  auto name = normalize_session_provider(provider);
  if (!name) return std::unexpected(name.error());
  const std::string trimmed(base::trim(project_path));
  if (trimmed.empty()) return std::unexpected(std::string("项目路径不能为空"));
  auto path = session_history_settings_path();
  if (!path) return std::unexpected(path.error());
  auto settings = load_session_history_settings(*path);
  if (!settings) return std::unexpected(settings.error());

  std::vector<std::string>& list = settings->pinned_projects[*name];
  std::erase(list, trimmed);
  if (pinned) list.insert(list.begin(), trimmed);
  std::vector<std::string> answer = list;

  if (auto saved = save_session_history_settings(*path, *settings); !saved) return std::unexpected(saved.error());
  return answer;
}

std::expected<std::vector<std::string>, std::string> list_pinned_session_projects(std::string_view provider) {
  auto name = normalize_session_provider(provider);
  if (!name) return std::unexpected(name.error());
  auto settings = load_current();
  if (!settings) return std::unexpected(settings.error());
  auto it = settings->pinned_projects.find(*name);
  if (it == settings->pinned_projects.end()) return std::vector<std::string>{};
  return it->second;
}

}  // namespace mireval::session_history
