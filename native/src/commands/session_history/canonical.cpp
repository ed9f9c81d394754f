#include "commands/session_history/canonical.hpp"

#include <algorithm>
#include <system_error>

namespace mireval::session_history {

std::expected<std::filesystem::path, platform::OsError> canonical_path(const std::filesystem::path& path) {
  std::error_code ec;
  auto resolved = std::filesystem::canonical(path, ec);
  if (ec) return std::unexpected(platform::os_error(ec));
  return resolved;
}

bool path_is_within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto in = inner.begin();
  for (auto out = outer.begin(); out != outer.end(); ++out, ++in) {
    // A trailing separator of `outer` shows as an empty last component.
    if (out->empty() && std::next(out) == outer.end()) return true;
    if (in == inner.end() || *in != *out) return false;
  }
  return true;
}

}  // namespace mireval::session_history
