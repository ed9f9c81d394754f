/*
 * Answers whether a path's status can be read, following symbolic links.
 */
#include "config_files/config_files.hpp"

namespace mireval::commands {

bool metadata_readable(const std::filesystem::path& path) {
  std::error_code ec;
  (void)std::filesystem::status(path, ec);
  return !ec;
}

}  // namespace mireval::commands
