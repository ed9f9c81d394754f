// Unpacking a skill package (a ZIP archive) into its target folders, refusing every entry that
// could land outside them (unsafe names, link entries, paths that lead out through links
// already on disk) and every archive that is too large or names one path twice.
//
// The whole archive is first unpacked into a staging folder beside each target (on the same
// file system); only when every entry has been read and every target checked are the files
// moved into place. Whatever stands at an entry's path (an older file, a planted link, a file
// where the package needs a folder or a folder where it needs a file) is moved aside first,
// never written through, and removed only once every target holds the new files; when placing
// fails part way, what was placed is taken back and what was set aside is put back. So an
// install that fails leaves the targets as they were, and a damaged package never truncates a
// skill that is already installed.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/skills/placement_log.hpp"

namespace mireval::skills {

// What tests put in place of the real thing.
struct UnpackSeams {
  MoveEntry move = rename_entry;            // moves entries into place and aside
  std::function<void()> on_lock_wait = {};  // called when another install holds a target
};

// Unpacks every entry of the archive into each of `targets` (created when missing) and
// answers the files written, relative to a target with "/" between the names, in archive
// order; every target receives the same files. While it stages and places them it holds the
// targets' locks (target_locks.hpp): an install into the same folder, here or in another
// process, waits until this one has ended, so each ends with one version whole.
std::expected<std::vector<std::string>, std::string> unpack_skill_archive(
    const std::filesystem::path& archive, const std::vector<std::filesystem::path>& targets,
    const UnpackSeams& seams = {});

// The same for one target.
std::expected<std::vector<std::string>, std::string> extract_skill_archive(const std::filesystem::path& archive,
                                                                           const std::filesystem::path& target);

}  // namespace mireval::skills
