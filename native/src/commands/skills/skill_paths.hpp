// Where skill packages go: the target folders of an install and the checks that keep archive
// entry names and requested folders inside them. Both reason by the Windows path rules on
// every platform, so "C:\x" or "\\server\share" is refused here as it would be there.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mireval::skills {

// A relative path made of plain names only, from an archive entry's name or an entry of
// installDirs. Errors: "Skill archive contains unsafe path: {}" (a drive, network or device
// prefix, a root, a ".." component, a name Windows reserves: a device name such as "nul" or
// "con.txt", or one holding ":", or a name ending in a dot or a blank, which Windows drops) and
// "Skill archive contains an empty path".
std::expected<std::filesystem::path, std::string> sanitize_archive_path(std::string_view text);

// The target folders below `base`: each entry of `install_dirs` joined to it, or, when there
// are none, "skills" in ".claude", ".codex" and ".agents". The first unsafe entry ends it.
std::expected<std::vector<std::filesystem::path>, std::string> resolve_skill_dirs(
    const std::filesystem::path& base, const std::optional<std::vector<std::string>>& install_dirs);

}  // namespace mireval::skills
