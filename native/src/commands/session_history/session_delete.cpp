#include "commands/session_history/session_delete.hpp"

#include <fmt/format.h>

#include "base/ascii_case.hpp"
#include "commands/session_history/session_logs.hpp"
#include "platform/canonical_path.hpp"
#include "platform/file_removal.hpp"
#include "platform/known_folders.hpp"
#include "platform/path_text.hpp"

namespace mireval::session_history {

namespace fs = std::filesystem;

namespace {

// Claude Code keeps what belongs to a conversation beside its log, in a folder named as the
// log: its subagents' logs and its tool results. It goes with the log, but only as a real
// folder (a link is not followed) in the log's own project folder directly below the log root.
std::expected<void, std::string> remove_conversation_folder(const ProviderProfile& profile, const fs::path& real_log,
                                                            const fs::path& real_root) {
  if (!profile.log_depth || real_log.parent_path().parent_path() != real_root) return {};
  const fs::path folder = real_log.parent_path() / real_log.stem();
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return {};
  auto link = platform::is_link(folder);
  if (!link || *link) return {};
  if (auto removed = platform::remove_tree(folder); !removed) {
    return std::unexpected(
        fmt::format("删除会话文件夹失败 {}: {}", platform::path_text(folder), removed.error().text()));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> delete_session_history(std::string_view provider, std::string_view session_id,
                                                        std::string_view jsonl_path) {
  auto home = platform::home_dir();
  if (!home) return std::unexpected(std::string("无法定位用户主目录"));
  return delete_session_in(*home, provider, session_id, jsonl_path);
}

std::expected<void, std::string> delete_session_in(const fs::path& home, std::string_view provider,
                                                   std::string_view session_id, std::string_view jsonl_path) {
  auto profile = provider_profile(base::ascii_lower(provider));
  if (!profile) return std::unexpected(profile.error());

  const fs::path root = log_root_of(*profile, home);
  auto real_root = platform::canonical_path(root);
  if (!real_root) {
    return std::unexpected(fmt::format("无法定位会话目录 {}: {}", platform::path_text(root), real_root.error().text()));
  }

  const fs::path requested = platform::path_from_text(jsonl_path);
  if (!has_jsonl_extension(requested)) return std::unexpected(std::string("只允许删除 JSONL 会话文件"));

  // Every check below is made on where the path really leads: "..", links and look-alike
  // folder names cannot carry the deletion out of the log folder.
  auto real_file = platform::canonical_path(requested);
  if (!real_file) return std::unexpected(fmt::format("会话文件不存在 {}: {}", jsonl_path, real_file.error().text()));
  if (!platform::path_is_within(*real_file, *real_root)) {
    return std::unexpected(std::string("会话文件不在当前 Agent 的会话目录中"));
  }

  auto item = parse_session(profile->provider, *real_file, SessionIndex{});
  if (!item) return std::unexpected(std::string("无法解析会话文件，已取消删除"));
  if (item->session_id != session_id) return std::unexpected(std::string("会话文件与要删除的会话不匹配"));

  if (auto removed = remove_conversation_folder(*profile, *real_file, *real_root); !removed) return removed;
  if (auto removed = platform::remove_file(*real_file); !removed) {
    return std::unexpected(
        fmt::format("删除会话文件失败 {}: {}", platform::path_text(*real_file), removed.error().text()));
  }
  return {};
}

}  // namespace mireval::session_history
