// Replacing a file's contents atomically: readers see the old file or the new one, never a
// half-written mix, and a crash leaves the old file in place.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/os_error.hpp"

namespace mireval::platform {

struct AtomicWriteOptions {
  // Permissions of a file that does not exist yet (POSIX mode bits); when absent, the usual
  // default for new files. An existing file always keeps its own permissions.
  std::optional<unsigned> new_file_mode;
};

// Writes `bytes` to a temporary file beside the real target (a link is followed to its
// target, so the link itself stays), flushes it to disk and renames it over the target.
std::expected<void, OsError> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                               const AtomicWriteOptions& options = {});

}  // namespace mireval::platform
