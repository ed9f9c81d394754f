#include "platform/authenticode.hpp"

namespace mireval::platform {

bool authenticode_available() { return false; }

std::expected<std::string, std::string> authenticode_signer(const std::filesystem::path&) {
  return std::unexpected(std::string("no valid Authenticode signature"));
}

}  // namespace mireval::platform
