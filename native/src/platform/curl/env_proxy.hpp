// The proxy for a request: from the application's environment store (nothing calls setenv,
// so libcurl's own reading of the process environment would miss changes made there), else
// from the system's proxy settings.
#pragma once

#include <string>
#include <string_view>

#include "platform/environment.hpp"
#include "platform/system_proxy.hpp"

namespace mireval::platform {

struct ProxyChoice {
  std::string proxy;     // empty: connect directly
  std::string no_proxy;  // hosts that are never proxied (comma-separated, as libcurl reads it)
};

// http: http_proxy (lower case only: the upper-case form is settable by a CGI request);
// https: https_proxy, HTTPS_PROXY; then all_proxy, ALL_PROXY; no_proxy, NO_PROXY.
// The choice follows the first address's scheme and holds for its redirects too.
ProxyChoice proxy_from_environment(std::string_view url, const Environment& env);

// The system's proxy for the address's scheme: the server given for that scheme ("https=..."),
// else the one given for all; "http://" is put before a server without a scheme. The bypass
// list becomes libcurl's: "*.example.com" a domain (".example.com"), "<local>" and other
// wildcard patterns, which libcurl cannot express, left out.
ProxyChoice proxy_from_system_settings(std::string_view url, const SystemProxySettings& settings);

// The environment's proxy when it names one, else the system's (if any); hosts named by
// no_proxy are reached directly either way.
ProxyChoice choose_proxy(std::string_view url, const Environment& env,
                         const std::optional<SystemProxySettings>& system);

}  // namespace mireval::platform
