#include "commands/session_history/session_listing.hpp"

#include "platform/known_folders.hpp"

namespace mireval::session_history {

std::expected<std::vector<SessionHistoryItem>, std::string> list_session_history(std::string_view provider) {
  // The home folder is looked for before the provider is examined.
  auto home = platform::home_dir();
  if (!home) return std::unexpected(std::string("无法定位用户主目录"));
  return list_sessions_in(*home, provider);
}

std::expected<std::vector<SessionHistoryItem>, std::string> list_sessions_in(const std::filesystem::path& home,
                                                                             std::string_view provider) {
  auto profile = provider_profile(ascii_lower(provider));
  if (!profile) return std::unexpected(profile.error());
  const std::filesystem::path folder = home / profile->folder;
  const SessionIndex index =
      read_session_index(folder / profile->index_file, profile->index_id_key, profile->index_title_key);
  std::vector<SessionHistoryItem> items;
  for (const auto& log : collect_jsonl_files(log_root_of(*profile, home))) {
    if (auto item = parse_session(profile->provider, log, index)) items.push_back(std::move(*item));
  }
  sort_session_items(items);
  return items;
}

}  // namespace mireval::session_history
