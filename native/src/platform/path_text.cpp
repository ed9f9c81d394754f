#include "platform/path_text.hpp"

namespace mireval::platform {

std::string generic_path_text(const std::filesystem::path& path) {
  // The generic form in the native character type needs no conversion, so nothing in it is lost
  // before the lossy step.
  return path_text(std::filesystem::path(path.generic_string<std::filesystem::path::value_type>()));
}

}  // namespace mireval::platform
