// The proxy for a request, from the application's environment store (nothing calls setenv,
// so libcurl's own reading of the process environment would miss changes made there).
#pragma once

#include <string>
#include <string_view>

#include "platform/environment.hpp"

namespace mireval::platform {

struct ProxyChoice {
  std::string proxy;     // empty: connect directly
  std::string no_proxy;  // hosts that are never proxied (comma-separated, as libcurl reads it)
};

// http: http_proxy (lower case only: the upper-case form is settable by a CGI request);
// https: https_proxy, HTTPS_PROXY; then all_proxy, ALL_PROXY; no_proxy, NO_PROXY.
// The choice follows the first address's scheme and holds for its redirects too.
ProxyChoice proxy_from_environment(std::string_view url, const Environment& env);

}  // namespace mireval::platform
