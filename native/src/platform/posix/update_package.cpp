#include "platform/update_package.hpp"

namespace mireval::platform {

std::string_view update_target() {
#if defined(__APPLE__)
  return "darwin";
#else
  return "linux";
#endif
}

std::string_view update_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#else
  return "unknown";
#endif
}

std::expected<void, std::string> hand_over_update_package(std::string_view) {
  return std::unexpected(
      std::string("the update package is genuine, but updates can only be installed on Windows: there is no installer "
                  "for this application on this system"));
}

}  // namespace mireval::platform
