// Reading the agents' conversation logs: the index of titles, the walk over the log folders and
// the two log parsers, each log giving at most one SessionHistoryItem.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/session_history/session_providers.hpp"

namespace mireval::session_history {

struct SessionHistoryItem {
  std::string provider;
  std::string session_id;
  std::string project_path;
  std::string project_name;
  std::string title;
  std::string jsonl_path;
  std::optional<std::uint64_t> created_at;
  std::optional<std::uint64_t> updated_at;

  bool operator==(const SessionHistoryItem&) const = default;
};

// Members in the order the page receives them.
nlohmann::ordered_json to_json(const SessionHistoryItem& item);

// Session id to title.
using SessionIndex = std::map<std::string, std::string, std::less<>>;

// The index file's titles; the last usable line of an id wins. Never fails: an unreadable
// file is an empty index.
SessionIndex read_session_index(const std::filesystem::path& path, std::string_view id_key, std::string_view title_key);

// Whether the part of the file name after its last dot is exactly "jsonl" (a name whose only
// dot is its first character has no extension).
bool has_jsonl_extension(const std::filesystem::path& path);

// Every file below `root` with the extension "jsonl", depth first in listing order; real
// folders only are walked into (links to folders are not). With a `depth`, only the files that
// many folders below `root` (0: in `root` itself). Never fails.
std::vector<std::filesystem::path> collect_jsonl_files(const std::filesystem::path& root,
                                                       std::optional<std::size_t> depth = std::nullopt);

// Trimmed; none when blank; longer than 96 characters: its first 96 and "...".
std::optional<std::string> truncate_session_title(const std::optional<std::string>& text);

// The item of one log, or none when it is unreadable, not UTF-8 or has no meta line.
std::optional<SessionHistoryItem> parse_session(Provider provider, const std::filesystem::path& log,
                                                const SessionIndex& index);
std::optional<SessionHistoryItem> parse_codex_session(const std::filesystem::path& log, const SessionIndex& index);

// Newest last-write time first, items without one last; stable.
void sort_session_items(std::vector<SessionHistoryItem>& items);

}  // namespace mireval::session_history
