// list_session_history: the conversation logs of one agent, newest first.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "commands/session_history/session_logs.hpp"

namespace mireval::session_history {

// Errors: "无法定位用户主目录", "不支持的会话类型: {}".
std::expected<std::vector<SessionHistoryItem>, std::string> list_session_history(std::string_view provider);

// The same below a given home folder. Error: "不支持的会话类型: {}".
std::expected<std::vector<SessionHistoryItem>, std::string> list_sessions_in(const std::filesystem::path& home,
                                                                             std::string_view provider);

}  // namespace mireval::session_history
