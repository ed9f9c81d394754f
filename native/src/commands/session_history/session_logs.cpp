#include "commands/session_history/session_logs.hpp"

#include <algorithm>
#include <system_error>

#include "base/text.hpp"
#include "base/win_path.hpp"
#include "commands/session_history/jsonl_lines.hpp"
#include "platform/file_times.hpp"
#include "platform/folder_listing.hpp"
#include "platform/path_text.hpp"
#include "platform/whole_file.hpp"

namespace mireval::session_history {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxTitleChars = 96;

// The whole log as UTF-8 text; none when it cannot be read, is no regular file or holds a single
// invalid byte.
std::optional<std::string> read_utf8_file(const fs::path& path) {
  auto bytes = platform::read_whole_file(path);
  if (!bytes || !base::is_valid_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

std::optional<std::string> non_blank_trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view trimmed = base::trim(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

struct MetaLine {
  std::string session_id;
  std::string project_path;
};

std::optional<MetaLine> meta_of(Provider provider, const LineValue& line) {
  const LineValue* holder = &line;
  std::string_view id_key = "sessionId";
  if (provider == Provider::Codex) {
    holder = member(line, "payload");
    if (holder == nullptr) return std::nullopt;
    id_key = "id";
  }
  auto id = non_blank_trimmed(string_member(*holder, id_key));
  auto cwd = non_blank_trimmed(string_member(*holder, "cwd"));
  if (!id || !cwd) return std::nullopt;
  return MetaLine{std::move(*id), std::move(*cwd)};
}

// A title candidate of a line read from the end of the log.
std::optional<std::string> title_candidate(Provider provider, const LineValue& line, const std::string& session_id) {
  auto type = string_member(line, "type");
  if (!type) return std::nullopt;
  if (provider == Provider::Codex) {
    if (*type != "event_msg") return std::nullopt;
    const LineValue* payload = member(line, "payload");
    if (payload == nullptr || string_member(*payload, "type") != "task_complete") return std::nullopt;
    return string_member(*payload, "last_agent_message");
  }
  if (string_member(line, "sessionId") != session_id) return std::nullopt;
  if (*type == "custom-title") return string_member(line, "customTitle");
  if (*type == "last-prompt") return string_member(line, "lastPrompt");
  if (*type == "ai-title") return string_member(line, "aiTitle");
  return std::nullopt;
}

std::string project_name_of(const std::string& project_path) {
  auto name = base::winpath::file_name(project_path);
  if (name && !base::trim(*name).empty()) return *name;
  return project_path;
}

// Only regular files (or links to one) are logs: reading a FIFO, say, would wait for a writer
// that never comes. Links to folders are not followed. `depth`: how many folders further down
// the logs lie; none: at any depth.
void walk(const fs::path& folder, std::optional<std::size_t> depth, std::vector<fs::path>& found) {
  auto entries = platform::list_folder(folder);
  if (!entries) return;
  for (const auto& entry : *entries) {
    if (!entry.link && entry.kind == platform::EntryKind::Folder) {
      if (depth != std::size_t{0}) walk(entry.path, depth ? std::optional(*depth - 1) : std::nullopt, found);
    } else if ((!depth || *depth == 0) && entry.kind == platform::EntryKind::File && has_jsonl_extension(entry.path)) {
      found.push_back(entry.path);
    }
  }
}

// Fills the record; the times come from the log file's metadata.
SessionHistoryItem build_session_item(std::string_view provider, std::string session_id, std::string project_path,
                                      std::string title, const fs::path& log) {
  SessionHistoryItem item;
  item.provider = provider;
  item.session_id = std::move(session_id);
  item.project_name = project_name_of(project_path);
  item.project_path = std::move(project_path);
  item.title = std::move(title);
  item.jsonl_path = platform::path_text(log);
  if (auto times = platform::file_times(log)) {
    item.created_at = times->created_ms;
    item.updated_at = times->modified_ms;
  }
  return item;
}

}  // namespace

nlohmann::ordered_json to_json(const SessionHistoryItem& item) {
  auto time = [](const std::optional<std::uint64_t>& t) { return t ? nlohmann::ordered_json(*t) : nullptr; };
  return {{"provider", item.provider},
          {"session_id", item.session_id},
          {"project_path", item.project_path},
          {"project_name", item.project_name},
          {"title", item.title},
          {"jsonl_path", item.jsonl_path},
          {"created_at", time(item.created_at)},
          {"updated_at", time(item.updated_at)}};
}

SessionIndex read_session_index(const fs::path& path, std::string_view id_key, std::string_view title_key) {
  SessionIndex index;
  auto text = read_utf8_file(path);
  if (!text) return index;
  for (std::string_view line : jsonl_lines(*text)) {
    auto value = parse_jsonl_line(line);
    if (!value) continue;
    auto id = non_blank_trimmed(string_member(*value, id_key));
    auto title = non_blank_trimmed(string_member(*value, title_key));
    if (id && title) index[*id] = std::move(*title);
  }
  return index;
}

bool has_jsonl_extension(const fs::path& path) {
  const std::string name = platform::path_text(path.filename());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  return std::string_view(name).substr(dot + 1) == "jsonl";
}

std::vector<fs::path> collect_jsonl_files(const fs::path& root, std::optional<std::size_t> depth) {
  std::vector<fs::path> found;
  std::error_code ec;
  (void)fs::status(root, ec);
  if (ec) return found;
  walk(root, depth, found);
  return found;
}

std::optional<std::string> truncate_session_title(const std::optional<std::string>& text) {
  auto trimmed = non_blank_trimmed(text);
  if (!trimmed) return std::nullopt;
  if (base::code_point_count(*trimmed) <= kMaxTitleChars) return trimmed;
  // Cut after the 96th character: count lead bytes, never cutting inside one.
  std::size_t chars = 0, cut = 0;
  for (; cut < trimmed->size(); ++cut) {
    const auto byte = static_cast<unsigned char>((*trimmed)[cut]);
    if ((byte & 0xC0) != 0x80 && chars++ == kMaxTitleChars) break;
  }
  return trimmed->substr(0, cut) + "...";
}

std::optional<SessionHistoryItem> parse_session(Provider provider, const fs::path& log, const SessionIndex& index) {
  auto text = read_utf8_file(log);
  if (!text) return std::nullopt;
  const std::vector<std::string_view> lines = jsonl_lines(*text);

  std::optional<MetaLine> meta;
  for (std::string_view line : lines) {
    auto value = parse_jsonl_line(line);
    if (value && (meta = meta_of(provider, *value))) break;
  }
  if (!meta) return std::nullopt;

  const ProviderProfile& profile = profile_of(provider);
  std::optional<std::string> title;
  if (auto stored = index.find(meta->session_id); stored != index.end()) title = stored->second;
  for (auto line = lines.rbegin(); !title && line != lines.rend(); ++line) {
    auto value = parse_jsonl_line(*line);
    if (value) title = truncate_session_title(title_candidate(provider, *value, meta->session_id));
  }
  return build_session_item(profile.name, std::move(meta->session_id), std::move(meta->project_path),
                            title ? std::move(*title) : std::string(profile.default_title), log);
}

std::optional<SessionHistoryItem> parse_codex_session(const fs::path& log, const SessionIndex& index) {
  return parse_session(Provider::Codex, log, index);
}

void sort_session_items(std::vector<SessionHistoryItem>& items) {
  std::stable_sort(items.begin(), items.end(), [](const SessionHistoryItem& a, const SessionHistoryItem& b) {
    return a.updated_at && (!b.updated_at || *a.updated_at > *b.updated_at);
  });
}

}  // namespace mireval::session_history
