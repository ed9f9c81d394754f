// The pinned project folders of each provider, kept in the settings file "session-history.json".
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mireval::session_history {

struct SessionHistorySettings {
  // Provider to its pinned folders, the most recently pinned first.
  std::map<std::string, std::vector<std::string>> pinned_projects;
};

// roaming\quillfen\session-history.json, else home\quillfen\session-history.json. Creates
// nothing. Error: "无法定位用户配置目录".
std::expected<std::filesystem::path, std::string> session_history_settings_path();

// A missing file gives empty settings. Errors: "读取会话历史配置失败 {}: {}",
// "解析会话历史配置失败 {}: {}".
std::expected<SessionHistorySettings, std::string> load_session_history_settings(const std::filesystem::path& path);

// Pretty-printed with a two-space indent, no final newline, replacing the file atomically.
// Errors: "创建会话历史配置目录失败 {}: {}", "序列化会话历史配置失败: {}", "写入会话历史配置失败 {}: {}".
std::expected<void, std::string> save_session_history_settings(const std::filesystem::path& path,
                                                               const SessionHistorySettings& settings);

// Answers the provider's list after the change. Errors: the provider's, "项目路径不能为空",
// and those of the three functions above.
std::expected<std::vector<std::string>, std::string> set_session_project_pinned(std::string_view provider,
                                                                                std::string_view project_path,
                                                                                bool pinned);

std::expected<std::vector<std::string>, std::string> list_pinned_session_projects(std::string_view provider);

}  // namespace mireval::session_history
