#include <system_error>

#include "platform/whole_file.hpp"

namespace mireval::platform {

std::expected<void, OsError> make_folder(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(os_error(ec));
  return {};
}

}  // namespace mireval::platform
