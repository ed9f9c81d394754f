#include "platform/system_proxy.hpp"

namespace mireval::platform {

std::optional<SystemProxySettings> system_proxy_settings() { return std::nullopt; }

}  // namespace mireval::platform
