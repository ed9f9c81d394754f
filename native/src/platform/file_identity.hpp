// What tells one state of a file from another without reading it: which file it is (device
// and file number), its size, and its last-write and last-change times. Any write to the file,
// or its replacement by another, gives a different identity.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>

#include "platform/os_error.hpp"

namespace mireval::platform {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // in the system's own units
  std::int64_t changed = 0;   // the inode's (Linux) or the file's (Windows) last change

  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file that `path` leads to, with links followed.
std::expected<FileIdentity, OsError> file_identity(const std::filesystem::path& path);

}  // namespace mireval::platform
