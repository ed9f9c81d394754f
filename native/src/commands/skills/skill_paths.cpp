#include "commands/skills/skill_paths.hpp"

#include <fmt/format.h>

#include "base/win_file_key.hpp"
#include "base/win_path.hpp"
#include "platform/path_text.hpp"

namespace mireval::skills {
namespace {

namespace winpath = base::winpath;

// The plain names of `text`, or the error that refuses it.
std::expected<std::vector<std::string>, std::string> plain_names(std::string_view text) {
  const winpath::Parsed parsed = winpath::parse(text);
  const auto unsafe = [&] { return std::unexpected(fmt::format("Skill archive contains unsafe path: {}", text)); };
  if (parsed.prefix != winpath::PrefixKind::None || parsed.has_root) return unsafe();
  std::vector<std::string> names;
  for (const auto& component : parsed.components) {
    if (component.kind == winpath::ComponentKind::ParentDir) return unsafe();
    if (component.kind != winpath::ComponentKind::Normal) continue;
    // "nul" or "con.txt" would reach a device, "a:b" another file's data stream.
    if (winpath::is_reserved_name(component.text)) return unsafe();
    // Windows drops a trailing dot or blank: "notes.md." would be written as "notes.md", over
    // another entry of that name or under a name the install never reports.
    if (winpath::has_trailing_dot_or_blank(component.text)) return unsafe();
    names.push_back(component.text);
  }
  if (names.empty()) return std::unexpected(std::string("Skill archive contains an empty path"));
  return names;
}

}  // namespace

std::expected<std::filesystem::path, std::string> sanitize_archive_path(std::string_view text) {
  auto names = plain_names(text);
  if (!names) return std::unexpected(names.error());
  std::filesystem::path relative;
  for (const auto& name : *names) relative /= platform::path_from_text(name);
  return relative;
}

std::expected<std::vector<std::filesystem::path>, std::string> resolve_skill_dirs(
    const std::filesystem::path& base, const std::optional<std::vector<std::string>>& install_dirs) {
  std::vector<std::filesystem::path> dirs;
  if (!install_dirs || install_dirs->empty()) {
    for (const char* agent : {".claude", ".codex", ".agents"}) dirs.push_back(base / agent / "skills");
    return dirs;
  }
  // Entries are neither trimmed nor de-duplicated: one given twice is filled twice.
  for (const auto& entry : *install_dirs) {
    auto relative = sanitize_archive_path(entry);
    if (!relative) return std::unexpected(relative.error());
    dirs.push_back(base / *relative);
  }
  return dirs;
}

}  // namespace mireval::skills
