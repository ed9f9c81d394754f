// The pinned project folders of each provider, kept in the settings file "session-history.json".
#pragma once

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mireval::session_history {

struct SessionHistorySettings {
  // Provider to its pinned folders, the most recently pinned first.
  std::map<std::string, std::vector<std::string>> pinned_projects;
};

// Answers the provider's list after the change. Errors: the provider's, "项目路径不能为空",
// and those of the three functions above.
std::expected<std::vector<std::string>, std::string> set_session_project_pinned(std::string_view provider,
                                                                                std::string_view project_path,
                                                                                bool pinned);

std::expected<std::vector<std::string>, std::string> list_pinned_session_projects(std::string_view provider);

}  // namespace mireval::session_history
