/*
 * Checks which addresses a scope admits, by calling check_http_scope directly with no server or
 * bridge. An empty result means admitted; otherwise it holds the refusal text. The first test runs
 * a table of addresses against three scopes, and the second shows that the scheme rule stands
 * above the patterns.
 */
#include <gtest/gtest.h>

#include "webview/plugins/http_scope.hpp"

namespace {

using mireval::webview::CallScope;
using mireval::webview::check_http_scope;

CallScope scope(std::vector<std::string> urls) { return CallScope{std::move(urls)}; }

TEST(HttpScope, AdmitsOnlyAddressesThatAPatternMatches) {
  const CallScope page = scope({"https://**", "http://**"});
  const CallScope subdomains = scope({"https://*.example.com"});
  // The trailing * covers what follows /v1/, query included, while scheme, host and port must
  // agree: the same path on port 8443 is refused.
  const CallScope narrow = scope({"https://api.example.com/v1/*"});
  struct Case {
    const CallScope* scope;
    std::string url;
    bool admitted;
  };
  // The refused look-alikes hold the allowed address as text, once as the start of a longer host
  // name and once inside a query. Matching must therefore work on the parsed parts, not on a
  // substring.
  const Case cases[] = {
      {&page, "https://relay.example.com/api/v1/auth/login?x=1#top", true},
      {&page, "http://127.0.0.1:8080/anything", true},
      {&page, "HTTPS://Relay.Example.COM", true},
      {&narrow, "https://api.example.com/v1/models?page=2", true},
      {&narrow, "https://API.example.com/v1/models", true},  // host names are case-blind
      {&narrow, "https://api.example.com/v2/models", false},
      {&narrow, "http://api.example.com/v1/models", false},        // another scheme
      {&narrow, "https://api.example.com:8443/v1/models", false},  // another port
      {&narrow, "https://api.example.com.evil.cn/v1/models", false},
      {&narrow, "https://evil.cn/?https://api.example.com/v1/", false},
      {&subdomains, "https://a.example.com/deep/path?q", true},  // "/" path: any path
      {&subdomains, "https://example.com/", false},
  };
  for (const auto& c : cases) {
    const auto refusal = check_http_scope(*c.scope, c.url);
    EXPECT_EQ(!refusal.has_value(), c.admitted) << c.url << ": " << refusal.value_or("");
    if (refusal && c.admitted == false && c.url.starts_with("http")) {
      EXPECT_EQ(*refusal, "url not allowed on the configured scope: " + c.url);
    }
  }
}

TEST(HttpScope, RefusesOtherSchemesWhateverAPatternSays) {
  const CallScope any = scope({"*://**", "file://**", "https://**"});
  for (const std::string url : {"file:///etc/passwd", "ftp://example.com/x", "gopher://example.com/", "dict://x/"}) {
    EXPECT_EQ(check_http_scope(any, url), "only http and https addresses may be requested: " + url) << url;
  }
  EXPECT_TRUE(check_http_scope(any, "not an address").has_value());
  EXPECT_TRUE(check_http_scope(CallScope{}, "https://example.com/").has_value());  // an empty scope admits nothing
}

}  // namespace
