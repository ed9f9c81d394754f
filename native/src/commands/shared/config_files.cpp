#include "commands/shared/config_files.hpp"

#include <cerrno>
#include <fstream>
#include <sstream>


namespace mireval::commands {

namespace fs = std::filesystem;

namespace {

platform::OsError errno_error() {
  const int code = errno != 0 ? errno : EIO;
  return platform::os_error(std::error_code(code, std::generic_category()));
}

}  // namespace

bool metadata_readable(const fs::path& path) {
  std::error_code ec;
  (void)fs::status(path, ec);
  return !ec;
}

std::expected<std::string, platform::OsError> read_file_bytes(const fs::path& path) {
  // A folder opens like a file on some systems and then reads as empty: refuse it here.
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    return std::unexpected(platform::os_error(std::make_error_code(std::errc::is_a_directory)));
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return std::unexpected(errno_error());
  std::ostringstream bytes;
  errno = 0;
  bytes << in.rdbuf();
  // An empty file sets failbit on the copy; only a failed read (badbit) is an error.
  if (in.bad()) return std::unexpected(errno_error());
  return bytes.str();
}

}  // namespace mireval::commands
