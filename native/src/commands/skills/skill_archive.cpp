#include "commands/skills/skill_archive.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "commands/skills/archive_reader.hpp"
#include "commands/skills/skill_paths.hpp"
#include "platform/canonical_path.hpp"
#include "platform/file_stream.hpp"

namespace mireval::skills {
namespace {

namespace fs = std::filesystem;

using Failure = std::unexpected<std::string>;

Failure fail(std::string_view what, const std::string& detail) { return Failure(fmt::format("{}: {}", what, detail)); }

Failure escapes(const std::string& name) { return fail("Skill archive escapes target directory", name); }

// The deepest of `target`/`relative`'s parent folders that exists already (`target` at least),
// as an entry of any kind: a link counts without being followed.
fs::path deepest_existing_parent(const fs::path& target, const fs::path& relative) {
  std::vector<fs::path> candidates{target};
  for (const auto& name : relative.parent_path()) candidates.push_back(candidates.back() / name);
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    std::error_code ec;
    const auto status = fs::symlink_status(*it, ec);
    if (!ec && status.type() != fs::file_type::not_found) return *it;
  }
  return target;
}

// Refuses `folder` unless its canonical form is the canonical target or lies below it.
std::expected<void, std::string> check_inside(const fs::path& folder, const fs::path& canonical_target,
                                              const std::string& name) {
  auto canonical = platform::canonical_path(folder);
  if (!canonical) return fail("Failed to resolve target directory", canonical.error().text());
  if (!platform::path_is_within(*canonical, canonical_target)) return escapes(name);
  return {};
}

// Unpacks one entry; answers the text to record for a file, nothing for a folder.
std::expected<std::optional<std::string>, std::string> unpack_entry(ZipReader& reader, const ArchiveEntryInfo& entry,
                                                                   const fs::path& target) {
  std::string name = entry.name;
  std::replace(name.begin(), name.end(), '\\', '/');
  auto relative = sanitize_archive_path(name);
  if (!relative) return std::unexpected(relative.error());
  // A link entry would become an empty file or, unpacked faithfully, a way out of the target.
  if (entry.is_link) return fail("Skill archive contains unsafe path", name);
  const fs::path output = target / *relative;

  auto canonical_target = platform::canonical_path(target);
  if (!canonical_target) return fail("Failed to resolve skills directory", canonical_target.error().text());

  // Before anything is created: the folders that exist already must not lead out of the target
  // (through a link planted in it, say), or creating the rest would create it outside.
  const fs::path parent = relative->has_parent_path() ? output.parent_path() : target;
  if (auto inside = check_inside(deepest_existing_parent(target, *relative), *canonical_target, name); !inside) {
    return std::unexpected(inside.error());
  }
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return fail("Failed to create skill directory", platform::os_error(ec).text());
  if (auto inside = check_inside(parent, *canonical_target, name); !inside) return std::unexpected(inside.error());

  // An existing link in the output's place would be followed by the write.
  auto link = platform::is_link(output);
  if (!link) return fail("Failed to resolve target directory", link.error().text());
  if (*link) return escapes(name);

  if (name.ends_with('/')) {
    fs::create_directories(output, ec);
    if (ec) return fail("Failed to create directory", platform::os_error(ec).text());
    return std::nullopt;
  }

  auto file = platform::OutputFile::create(output);
  if (!file) return fail("Failed to write skill file", file.error().text());
  auto copied = reader.copy_data([&](std::string_view piece) -> std::expected<void, std::string> {
    if (auto written = file->write(piece); !written) return std::unexpected(written.error().text());
    return {};
  });
  if (!copied) return fail("Failed to extract skill file", copied.error());
  if (auto closed = file->close(); !closed) return fail("Failed to extract skill file", closed.error().text());
  return path_text(*relative, true);
}

}  // namespace

std::expected<std::vector<std::string>, std::string> extract_skill_archive(const fs::path& archive,
                                                                         const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return fail("Failed to create skills directory", platform::os_error(ec).text());

  ZipReader reader;
  if (auto opened = reader.open_file(archive); !opened) return fail("Failed to open skill package", opened.error());
  if (auto directory = reader.read_directory(); !directory) {
    if (is_empty_zip(archive)) return std::vector<std::string>{};
    return fail("Failed to read skill package", directory.error());
  }

  std::vector<std::string> written;
  for (;;) {
    auto entry = reader.next_entry();
    if (!entry) return fail("Failed to read zip entry", entry.error());
    if (!*entry) break;
    auto recorded = unpack_entry(reader, **entry, target);
    if (!recorded) return std::unexpected(recorded.error());
    if (*recorded) written.push_back(std::move(**recorded));
  }
  return written;
}

}  // namespace mireval::skills
