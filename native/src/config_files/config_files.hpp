// What the configuration files have in common: their permissions, the byte-order mark, and
// whether one is there. They are read whole with platform::read_whole_file.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/atomic_file.hpp"

namespace mireval::commands {

// Files that hold the relay key (.env, settings.json, opencode.json) are created readable by
// their owner alone; an existing file keeps its own permissions.
inline constexpr platform::AtomicWriteOptions kSecretFile{0600};

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// True when the file's metadata can be read (above all: the file exists).
bool metadata_readable(const std::filesystem::path& path);

}  // namespace mireval::commands
