// Web addresses as the HTTP client reads them (one parser for checking an address and for
// fetching it, so the two never disagree).
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace mireval::base {

struct UrlParts {
  std::string scheme;    // lower case
  std::string host;      // lower case; IPv6 addresses in brackets
  std::string port;      // only when the address names a port that is not its scheme's default
  std::string path;      // "/" at least
  std::string query;     // without "?"
  std::string fragment;  // without "#"
  std::string text;      // the whole address, normalised
};

// An absolute address; the error names what is wrong with it.
std::expected<UrlParts, std::string> parse_url(std::string_view text);
// `reference` (absolute or relative, as a Location header holds it) read against `base`.
std::expected<std::string, std::string> resolve_url(std::string_view base, std::string_view reference);

}  // namespace mireval::base
