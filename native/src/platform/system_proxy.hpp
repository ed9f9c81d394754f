// The proxy the user has set for the whole system. Windows: the current user's Internet
// Settings (ProxyEnable, ProxyServer, ProxyOverride); automatic detection and configuration
// scripts are not followed. Elsewhere there is none: the environment's proxy variables serve.
#pragma once

#include <optional>
#include <string>

namespace mireval::platform {

struct SystemProxySettings {
  std::string server;  // "host:port", or per scheme "http=host:port;https=host:port"
  std::string bypass;  // hosts reached directly, ";"-separated; "<local>": names without a dot

  bool operator==(const SystemProxySettings&) const = default;
};

// None when no proxy is turned on, or it names no server.
std::optional<SystemProxySettings> system_proxy_settings();

}  // namespace mireval::platform
