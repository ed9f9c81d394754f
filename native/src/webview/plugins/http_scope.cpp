#include "webview/plugins/http_scope.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/ascii_case.hpp"
#include "base/url.hpp"

namespace mireval::webview {
namespace {

// "*" matches any run of characters (several in a row act as one); everything else itself.
bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// One pattern of a scope against the address's parts.
bool pattern_matches(std::string_view pattern, const base::UrlParts& url) {
  const std::size_t scheme_end = pattern.find("://");
  if (scheme_end == std::string_view::npos) return false;
  if (!glob_match(base::ascii_lower(pattern.substr(0, scheme_end)), url.scheme)) return false;
  pattern.remove_prefix(scheme_end + 3);

  std::string_view fragment;
  if (const std::size_t hash = pattern.find('#'); hash != std::string_view::npos) {
    fragment = pattern.substr(hash + 1);
    pattern = pattern.substr(0, hash);
  }
  std::string_view query;
  if (const std::size_t question = pattern.find('?'); question != std::string_view::npos) {
    query = pattern.substr(question + 1);
    pattern = pattern.substr(0, question);
  }
  const std::size_t slash = pattern.find('/');
  const std::string_view authority = pattern.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? std::string_view() : pattern.substr(slash);

  const std::string url_authority = url.port.empty() ? url.host : url.host + ":" + url.port;
  if (!glob_match(base::ascii_lower(authority), url_authority)) return false;
  if (!path.empty() && path != "/" && !glob_match(path, url.path)) return false;
  if (!query.empty() && !glob_match(query, url.query)) return false;
  if (!fragment.empty() && !glob_match(fragment, url.fragment)) return false;
  return true;
}

}  // namespace

std::optional<std::string> check_http_scope(const CallScope& scope, std::string_view url) {
  auto parts = base::parse_url(url);
  if (!parts) return parts.error();
  if (parts->scheme != "http" && parts->scheme != "https") {
    return fmt::format("only http and https addresses may be requested: {}", url);
  }
  const auto matches = [&](const std::string& pattern) { return pattern_matches(pattern, *parts); };
  if (!std::any_of(scope.urls.begin(), scope.urls.end(), matches)) {
    return fmt::format("url not allowed on the configured scope: {}", url);
  }
  return std::nullopt;
}

}  // namespace mireval::webview
