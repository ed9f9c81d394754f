// A file's creation and last-write times, in milliseconds since 1970-01-01 00:00:00 UTC.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

#include "platform/os_error.hpp"

namespace mireval::platform {

struct FileTimes {
  // Each is none when the system does not report it or when it lies before 1970. Whole
  // milliseconds: a remainder below one millisecond is dropped.
  std::optional<std::uint64_t> created_ms;
  std::optional<std::uint64_t> modified_ms;
};

// The times of the file that `path` leads to, with links followed.
std::expected<FileTimes, OsError> file_times(const std::filesystem::path& path);

}  // namespace mireval::platform
