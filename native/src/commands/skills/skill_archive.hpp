// Unpacking a skill package (a ZIP archive) into one target folder, refusing every entry that
// could land outside it: unsafe names, link entries, and paths that lead out of the folder
// through links already on disk.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace mireval::skills {

// Unpacks every entry of the archive at `archive` into `target` (created when missing) and
// answers the files written, relative to `target` with "/" between the names, in archive order.
// The first failing entry ends the unpacking; what was written before it stays.
std::expected<std::vector<std::string>, std::string> extract_skill_archive(const std::filesystem::path& archive,
                                                                         const std::filesystem::path& target);

}  // namespace mireval::skills
