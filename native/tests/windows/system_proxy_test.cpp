// The user's proxy settings in the registry, read and used by the HTTP client. These change the
// registry, so they run only where it is thrown away afterwards (MIREVAL_DISPOSABLE_REGISTRY=1).
#include <gtest/gtest.h>

#include "platform/environment.hpp"
#include "platform/http_client.hpp"
#include "platform/system_proxy.hpp"
#include "support/local_http_server.hpp"
#include "support/platform_fixtures.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
using namespace std::chrono_literals;

// HKCU is the hive of the user running the tests, so writing here needs no elevated rights.
const std::string kInternetSettings = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

class SystemProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = test::registry_kept_reason()) GTEST_SKIP() << *reason;
    // The test server itself stays reachable without the proxy.
    platform::env_store::set("no_proxy", "127.0.0.1,localhost");
  }
  void TearDown() override {
    for (const char* name : {"ProxyEnable", "ProxyServer", "ProxyOverride"}) {
      reg({"delete", kInternetSettings, "/v", name, "/f"});
    }
  }
  test::Run reg(const std::vector<std::string>& args) { return test::run("reg", args, env); }
  // ASSERT_EQ returns from this helper alone, so a failed write is reported while the calling test
  // carries on.
  void set(const std::string& name, const std::string& type, const std::string& data) {
    auto added = reg({"add", kInternetSettings, "/v", name, "/t", type, "/d", data, "/f"});
    ASSERT_EQ(added.exit_code, 0) << added.out << added.err;
  }

  test::TempDir dir;
  // Must stay declared after dir: members are initialized in declaration order, and this one needs
  // dir's path.
  platform::Environment env = test::sandbox_env(dir.path());
};

TEST_F(SystemProxy, ATurnedOnProxyCarriesTheRequests) {
  // Precondition: the registry starts with no proxy turned on, otherwise the later checks would
  // prove nothing.
  EXPECT_EQ(platform::system_proxy_settings(), std::nullopt);

  test::LocalHttpServer server;
  // The route is the whole URL because an HTTP client talking to a proxy puts the absolute URL,
  // not just the path, in its request line.
  server.route("http://proxied.invalid/x", test::reply(200, "via the system proxy"));
  const std::string address = server.url().substr(std::string("http://").size());
  set("ProxyServer", "REG_SZ", "http=" + address);
  set("ProxyOverride", "REG_SZ", "*.direct.invalid;<local>");
  EXPECT_EQ(platform::system_proxy_settings(), std::nullopt) << "not turned on yet";

  set("ProxyEnable", "REG_DWORD", "1");
  const auto settings = platform::system_proxy_settings();
  ASSERT_TRUE(settings);
  // Both strings come back as stored, with the http= prefix and the bypass list not yet taken
  // apart.
  EXPECT_EQ(settings->server, "http=" + address);
  EXPECT_EQ(settings->bypass, "*.direct.invalid;<local>");

  platform::HttpRequest request;
  // The .invalid domain is reserved and never resolves, so this body can only arrive through the
  // proxy.
  request.url = "http://proxied.invalid/x";
  request.total_timeout = 10s;
  auto answer = platform::http_fetch(request);
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->body, "via the system proxy");
  EXPECT_EQ(server.requests().back().target, "http://proxied.invalid/x");

  set("ProxyEnable", "REG_DWORD", "0");
  // ProxyServer is still set here; ProxyEnable alone decides.
  EXPECT_EQ(platform::system_proxy_settings(), std::nullopt);
}

}  // namespace
