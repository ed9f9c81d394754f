#include "commands/session_history/session_listing.hpp"

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>
#include <thread>

#include "base/ascii_case.hpp"
#include "platform/known_folders.hpp"

namespace mireval::session_history {
namespace {

// Every log is read whole and thousands of them may be listed: they are parsed on several
// threads at once, each result kept in its log's place, so the walk's order stays.
template <typename Parse>
std::vector<std::optional<SessionHistoryItem>> parse_side_by_side(const std::vector<std::filesystem::path>& logs,
                                                                  const Parse& parse) {
  std::vector<std::optional<SessionHistoryItem>> parsed(logs.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < logs.size(); i = next++) {
      try {
        parsed[i] = parse(logs[i]);
      } catch (...) {
        // Out of memory, say: that log gives no item, like an unreadable one.
      }
    }
  };
  constexpr std::size_t kLogsPerThread = 64;
  const std::size_t wanted =
      std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, logs.size() / kLogsPerThread + 1});
  std::vector<std::thread> helpers;
  try {
    while (helpers.size() + 1 < wanted) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than wanted: the calling thread does the rest.
  }
  work();
  for (auto& helper : helpers) helper.join();
  return parsed;
}

}  // namespace

std::expected<std::vector<SessionHistoryItem>, std::string> list_session_history(std::string_view provider) {
  // The home folder is looked for before the provider is examined.
  auto home = platform::home_dir();
  if (!home) return std::unexpected(std::string("无法定位用户主目录"));
  return list_sessions_in(*home, provider);
}

std::expected<std::vector<SessionHistoryItem>, std::string> list_sessions_in(const std::filesystem::path& home,
                                                                             std::string_view provider) {
  auto profile = provider_profile(base::ascii_lower(provider));
  if (!profile) return std::unexpected(profile.error());
  const std::filesystem::path folder = agent_folder_of(*profile, home);
  const SessionIndex index =
      read_session_index(folder / profile->index_file, profile->index_id_key, profile->index_title_key);
  const std::vector<std::filesystem::path> logs = collect_jsonl_files(log_root_of(*profile, home), profile->log_depth);
  const std::vector<std::optional<SessionHistoryItem>> parsed = parse_side_by_side(
      logs, [&](const std::filesystem::path& log) { return parse_session(profile->provider, log, index); });
  std::vector<SessionHistoryItem> items;
  for (const auto& item : parsed) {
    if (item) items.push_back(*item);
  }
  sort_session_items(items);
  return items;
}

}  // namespace mireval::session_history
