#include "platform/canonical_path.hpp"

namespace mireval::platform {

bool path_is_within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto in = inner.begin();
  for (auto out = outer.begin(); out != outer.end(); ++out, ++in) {
    // A trailing separator shows as one empty last component; it adds nothing.
    if (out->empty() && std::next(out) == outer.end()) break;
    if (in == inner.end() || *in != *out) return false;
  }
  return true;
}

}  // namespace mireval::platform
