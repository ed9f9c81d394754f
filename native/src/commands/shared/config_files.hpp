// Reading and writing the configuration files as whole byte strings.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/atomic_file.hpp"
#include "platform/os_error.hpp"

namespace mireval::commands {

// Files that hold the relay key (.env, settings.json, opencode.json) are created readable by
// their owner alone; an existing file keeps its own permissions.
inline constexpr platform::AtomicWriteOptions kSecretFile{0600};

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// True when the file's metadata can be read (above all: the file exists).
bool metadata_readable(const std::filesystem::path& path);

// The whole file.
std::expected<std::string, platform::OsError> read_file_bytes(const std::filesystem::path& path);

}  // namespace mireval::commands
