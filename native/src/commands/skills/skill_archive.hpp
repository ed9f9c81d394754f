// Unpacking a skill package (a ZIP archive) into its target folders, refusing every entry that
// could land outside them (unsafe names, link entries, paths that lead out through links
// already on disk) and every archive that is too large or names one path twice.
//
// The whole archive is first unpacked into a staging folder beside each target (on the same
// file system); only when every entry has been read and every target checked are the files
// moved into place. A move by rename replaces whatever stands at the path, a planted link
// included, instead of writing through it. So an install that fails leaves the targets as they
// were, and a damaged package never truncates a skill that is already installed.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace mireval::skills {

// Unpacks every entry of the archive into each of `targets` (created when missing) and
// answers the files written, relative to a target with "/" between the names, in archive
// order; every target receives the same files.
std::expected<std::vector<std::string>, std::string> unpack_skill_archive(const std::filesystem::path& archive,
                                                                        const std::vector<std::filesystem::path>& targets);

// The same for one target.
std::expected<std::vector<std::string>, std::string> extract_skill_archive(const std::filesystem::path& archive,
                                                                         const std::filesystem::path& target);

}  // namespace mireval::skills
