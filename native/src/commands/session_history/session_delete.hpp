// delete_session_history: removes one conversation log, after making sure that it is a log of
// the named session inside that agent's own log folder; for Claude Code also the
// conversation's own folder beside it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace mireval::session_history {

// Errors, in the order of the checks: "无法定位用户主目录", "不支持的会话类型: {}",
// "无法定位会话目录 {}: {}", "只允许删除 JSONL 会话文件", "会话文件不存在 {}: {}",
// "会话文件不在当前 Agent 的会话目录中", "无法解析会话文件，已取消删除",
// "会话文件与要删除的会话不匹配", "删除会话文件夹失败 {}: {}" (the conversation's folder, which
// goes before the log), "删除会话文件失败 {}: {}".
std::expected<void, std::string> delete_session_history(std::string_view provider, std::string_view session_id,
                                                        std::string_view jsonl_path);

// The same below a given home folder, from the provider check on.
std::expected<void, std::string> delete_session_in(const std::filesystem::path& home, std::string_view provider,
                                                   std::string_view session_id, std::string_view jsonl_path);

}  // namespace mireval::session_history
