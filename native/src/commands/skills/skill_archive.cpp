#include "commands/skills/skill_archive.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>

#include "base/win_file_key.hpp"
#include "commands/skills/archive_reader.hpp"
#include "commands/skills/placement_log.hpp"
#include "commands/skills/skill_paths.hpp"
#include "commands/skills/target_locks.hpp"
#include "commands/skills/temp_package_file.hpp"
#include "platform/build_settings.hpp"
#include "platform/canonical_path.hpp"
#include "platform/file_removal.hpp"
#include "platform/file_stream.hpp"
#include "platform/path_text.hpp"

namespace mireval::skills {
namespace {

// What one archive may unpack to: the build settings SKILL_MAX_UNPACKED_BYTES (over all
// entries) and SKILL_MAX_ENTRIES, counted while unpacking.
struct UnpackLimits {
  std::uint64_t max_bytes;
  std::uint64_t max_entries;
};

namespace fs = std::filesystem;

using Failure = std::unexpected<std::string>;

Failure fail(std::string_view what, const std::string& detail) { return Failure(fmt::format("{}: {}", what, detail)); }

Failure escapes(const std::string& name) { return fail("Skill archive escapes target directory", name); }

struct Entry {
  fs::path relative;
  std::string name;  // as stored, with "/" for "\": what messages show
  bool folder;
};

// The key under which two entries land on one path: Windows compares names without regard to
// letter case and drops their trailing dots and blanks, so "A.md" and "a.md" are one file there.
std::string path_key(const fs::path& relative) {
  return base::winpath::file_key(platform::generic_path_text(relative));
}

// ".{target's name}.staging-", followed by six random characters.
std::string staging_prefix(const fs::path& canonical_target) {
  return fmt::format(".{}.staging-", platform::path_text(canonical_target.filename()));
}

// A folder of our own beside a target (so on its file system), removed with whatever is left
// in it when it goes: the staged package in "new", and in "old" the entries of the target that
// placing set aside.
class Staging {
 public:
  static std::expected<Staging, std::string> create_beside(const fs::path& canonical_target) {
    const fs::path parent = canonical_target.parent_path();
    std::error_code ec;
    for (int attempt = 0; attempt < 16; ++attempt) {
      const std::string name = staging_prefix(canonical_target) + random_characters(6);
      fs::path path = parent / platform::path_from_text(name);
      if (fs::create_directory(path, ec)) {
        Staging staging(std::move(path));
        if (fs::create_directory(staging.files(), ec) && fs::create_directory(staging.path_ / "old", ec)) {
          return staging;
        }
        break;
      }
      if (ec) break;
    }
    return fail("Failed to create skills directory", platform::os_error(ec).text());
  }
  Staging(Staging&& other) noexcept
      : path_(std::exchange(other.path_, {})), set_aside_(other.set_aside_), kept_(other.kept_) {}
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  Staging& operator=(Staging&&) = delete;
  ~Staging() {
    // Links are removed as links; trees deeper than the path length limit go too.
    if (!path_.empty() && !kept_) (void)platform::remove_tree(path_);
  }
  // Where the package is unpacked.
  fs::path files() const { return path_ / "new"; }
  // A fresh place for an entry of the target that is set aside.
  fs::path next_aside() { return path_ / "old" / std::to_string(set_aside_++); }
  // Left on disk: it holds entries of the target that could not be put back.
  void keep() { kept_ = true; }

 private:
  explicit Staging(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
  int set_aside_ = 0;
  bool kept_ = false;
};

// The folders an install created for a target, removed again (while empty) when it fails.
class CreatedFolders {
 public:
  // Creates `folder` with its missing parents and remembers which of them were missing.
  std::expected<void, std::string> create(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path at = folder; !at.empty() && !fs::exists(fs::symlink_status(at, ec)); at = at.parent_path()) {
      missing.push_back(at);
      if (at == at.parent_path()) break;
    }
    fs::create_directories(folder, ec);
    if (ec) return fail("Failed to create skills directory", platform::os_error(ec).text());
    created_.insert(created_.end(), missing.begin(), missing.end());  // deepest first
    return {};
  }
  void keep() { created_.clear(); }
  CreatedFolders() = default;
  CreatedFolders(const CreatedFolders&) = delete;
  CreatedFolders& operator=(const CreatedFolders&) = delete;
  ~CreatedFolders() {
    std::error_code ignored;
    for (const auto& folder : created_) fs::remove(folder, ignored);  // only an empty folder goes
  }

 private:
  std::vector<fs::path> created_;
};

// Unpacks the whole archive into `staging` and answers its entries in archive order. Nothing
// in there can lead elsewhere: the folder is new and every name has been checked.
std::expected<std::vector<Entry>, std::string> stage(const fs::path& archive, const fs::path& staging,
                                                     const UnpackLimits& limits) {
  ZipReader reader;
  if (auto opened = reader.open_file(archive); !opened) return fail("Failed to open skill package", opened.error());
  if (auto directory = reader.read_directory(); !directory) {
    if (is_empty_zip(archive)) return std::vector<Entry>{};
    return fail("Failed to read skill package", directory.error());
  }

  std::vector<Entry> entries;
  std::set<std::string> paths;
  std::uint64_t unpacked = 0;
  for (;;) {
    auto info = reader.next_entry();
    if (!info) return fail("Failed to read zip entry", info.error());
    if (!*info) break;
    if (entries.size() == limits.max_entries) {
      return Failure(fmt::format("Skill package holds more than {} entries", limits.max_entries));
    }
    std::string name = (*info)->name;
    std::replace(name.begin(), name.end(), '\\', '/');
    // A name flagged as UTF-8 that is not: no path can be made of it.
    if (!(*info)->name_valid) return fail("Skill archive contains unsafe path", name);
    auto relative = sanitize_archive_path(name);
    if (!relative) return std::unexpected(relative.error());
    // A link entry would become an empty file or, unpacked faithfully, a way out of the target.
    if ((*info)->is_link) return fail("Skill archive contains unsafe path", name);
    if (!paths.insert(path_key(*relative)).second) return fail("Skill archive contains a path twice", name);

    Entry entry{*relative, name, name.ends_with('/')};
    const fs::path output = staging / entry.relative;
    std::error_code ec;
    if (entry.folder) {
      fs::create_directories(output, ec);
      if (ec) return fail("Failed to create directory", platform::os_error(ec).text());
      entries.push_back(std::move(entry));
      continue;
    }
    fs::create_directories(output.parent_path(), ec);
    if (ec) return fail("Failed to create skill directory", platform::os_error(ec).text());
    auto file = platform::OutputFile::create_new(output);
    if (!file) return fail("Failed to write skill file", file.error().text());
    bool too_large = false;
    auto copied = reader.copy_data([&](std::string_view piece) -> std::expected<void, std::string> {
      unpacked += piece.size();
      if (unpacked > limits.max_bytes) {
        too_large = true;
        return std::unexpected(std::string());
      }
      if (auto written = file->write(piece); !written) return std::unexpected(written.error().text());
      return {};
    });
    if (too_large) return Failure(fmt::format("Skill package unpacks to more than {} bytes", limits.max_bytes));
    if (!copied) return fail("Failed to extract skill file", copied.error());
    if (auto closed = file->close(); !closed) return fail("Failed to extract skill file", closed.error().text());
    entries.push_back(std::move(entry));
  }
  return entries;
}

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

// Removes the staging folders of the target that an install which has ended without removing
// them (killed, or the machine turned off) left beside it; called with the target's lock held,
// so no install that is still running owns one. A folder whose "old" holds entries of the
// target that were set aside may be the only copy of the user's files: it stays.
void remove_abandoned_staging(const fs::path& canonical_target) {
  const std::string prefix = staging_prefix(canonical_target);
  std::error_code ec;
  std::vector<fs::path> abandoned;
  for (fs::directory_iterator it(canonical_target.parent_path(), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = platform::path_text(it->path().filename());
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
    std::error_code type_ec;
    if (!fs::is_directory(it->symlink_status(type_ec))) continue;
    std::error_code old_ec;
    if (fs::exists(it->path() / "old", old_ec) && !fs::is_empty(it->path() / "old", old_ec)) continue;
    if (old_ec) continue;
    abandoned.push_back(it->path());
  }
  for (const auto& folder : abandoned) (void)platform::remove_tree(folder);
}

// A staged archive and the target it goes to.
struct Prepared {
  fs::path target;
  fs::path canonical_target;
  Staging staging;
  std::vector<Entry> entries;
};

// Before anything is moved: no entry may lead out of the target through the folders and links
// already there.
std::expected<void, std::string> check_entry(const Prepared& prepared, const Entry& entry) {
  const fs::path output = prepared.target / entry.relative;
  const fs::path existing = deepest_existing_parent(prepared.target, entry.relative);
  if (auto inside = check_inside(existing, prepared.canonical_target, entry.name); !inside) return inside;
  auto link = platform::is_link(output);
  if (!link) return fail("Failed to resolve target directory", link.error().text());
  if (*link) return escapes(entry.name);
  return {};
}

// Moves whatever stands at `at` (a link is not followed) aside into the staging folder.
std::expected<void, std::string> clear_the_way(Prepared& prepared, const fs::path& at, PlacementLog& log,
                                               std::string_view what) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(at, ec))) return {};
  if (auto aside = log.set_aside(at, prepared.staging.next_aside()); !aside) return fail(what, aside.error());
  return {};
}

// Makes `relative` below the target a folder, name by name: a folder there already (or a link
// to one, checked by the caller) is kept, anything else is set aside first.
std::expected<void, std::string> ensure_folders(Prepared& prepared, const fs::path& relative, PlacementLog& log,
                                                std::string_view what) {
  fs::path at = prepared.target;
  for (const auto& name : relative) {
    at /= name;
    std::error_code ec;
    if (fs::is_directory(fs::status(at, ec))) continue;
    if (auto cleared = clear_the_way(prepared, at, log, what); !cleared) return cleared;
    if (auto made = log.create_folder(at); !made) return fail(what, made.error());
  }
  return {};
}

// Moves one staged entry into place; whatever stood at its path is set aside.
std::expected<void, std::string> place_entry(Prepared& prepared, const Entry& entry, PlacementLog& log) {
  const fs::path output = prepared.target / entry.relative;
  const fs::path parent = entry.relative.has_parent_path() ? output.parent_path() : prepared.target;
  if (auto made = ensure_folders(prepared, entry.relative.parent_path(), log, "Failed to create skill directory");
      !made) {
    return made;
  }
  // Once more after creating: a link planted since the check must not be followed.
  if (auto inside = check_inside(parent, prepared.canonical_target, entry.name); !inside) return inside;
  if (entry.folder) return ensure_folders(prepared, entry.relative, log, "Failed to create directory");
  if (auto cleared = clear_the_way(prepared, output, log, "Failed to write skill file"); !cleared) return cleared;
  if (auto placed = log.place(prepared.staging.files() / entry.relative, output); !placed) {
    return fail("Failed to write skill file", placed.error());
  }
  return {};
}

// Places every target, or, when one entry fails, takes back what was placed and puts back
// what was set aside. Staging folders that hold an entry that could not be put back are kept.
std::expected<void, std::string> place_all(std::vector<Prepared>& prepared, const MoveEntry& move) {
  PlacementLog log(move);
  for (auto& one : prepared) {
    for (const auto& entry : one.entries) {
      auto placed = place_entry(one, entry, log);
      if (placed) continue;
      const std::vector<std::string> left = log.undo();
      if (left.empty()) return placed;
      for (auto& kept : prepared) kept.staging.keep();
      return Failure(fmt::format("{}; could not put back {}", placed.error(), fmt::join(left, "; ")));
    }
  }
  return {};
}

UnpackLimits skill_unpack_limits() {
  return {platform::setting_number(settings::SKILL_MAX_UNPACKED_BYTES, 512ull << 20),
          platform::setting_number(settings::SKILL_MAX_ENTRIES, 10'000)};
}

}  // namespace

std::expected<std::vector<std::string>, std::string> unpack_skill_archive(const fs::path& archive,
                                                                          const std::vector<fs::path>& targets,
                                                                          const UnpackSeams& seams) {
  const UnpackLimits limits = skill_unpack_limits();
  // Declared first, so the locks are given up last: after the staging folders and the folders
  // of a failed install are gone.
  std::vector<platform::FileLock> locks;
  CreatedFolders created;
  std::vector<fs::path> canonical_targets;
  for (const auto& target : targets) {
    if (auto made = created.create(target); !made) return std::unexpected(made.error());
    auto canonical = platform::canonical_path(target);
    if (!canonical) return fail("Failed to resolve skills directory", canonical.error().text());
    canonical_targets.push_back(std::move(*canonical));
  }
  auto held = lock_targets(canonical_targets, seams.on_lock_wait);
  if (!held) return std::unexpected(held.error());
  locks = std::move(*held);

  // Before this install stages anything: a target named twice would take its own for a
  // killed install's.
  for (const auto& canonical : canonical_targets) remove_abandoned_staging(canonical);
  std::vector<Prepared> prepared;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    // An install that failed while this one waited may have taken away the folders it made.
    if (auto made = created.create(targets[i]); !made) return std::unexpected(made.error());
    auto staging = Staging::create_beside(canonical_targets[i]);
    if (!staging) return std::unexpected(staging.error());
    auto entries = stage(archive, staging->files(), limits);
    if (!entries) return std::unexpected(entries.error());
    prepared.push_back({targets[i], canonical_targets[i], std::move(*staging), std::move(*entries)});
  }
  for (const auto& one : prepared) {
    for (const auto& entry : one.entries) {
      if (auto checked = check_entry(one, entry); !checked) return std::unexpected(checked.error());
    }
  }
  if (auto placed = place_all(prepared, seams.move); !placed) return std::unexpected(placed.error());
  created.keep();
  std::vector<std::string> files;
  if (!prepared.empty()) {
    for (const auto& entry : prepared.front().entries) {
      if (!entry.folder) files.push_back(platform::generic_path_text(entry.relative));
    }
  }
  // Every target holds the new files: what was set aside goes with the staging folders now.
  return files;
}

std::expected<std::vector<std::string>, std::string> extract_skill_archive(const fs::path& archive,
                                                                           const fs::path& target) {
  return unpack_skill_archive(archive, {target});
}

}  // namespace mireval::skills
