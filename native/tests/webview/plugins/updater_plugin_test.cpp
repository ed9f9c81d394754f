#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "platform/update_package.hpp"
#include "support/minisign_keys.hpp"
#include "support/tls_server.hpp"
#include "webview/plugins/plugin_driver.hpp"
#include "webview/plugins/updater_plugin.hpp"

namespace {

using namespace mireval;
using mireval::test::reply;
using webview::Json;

const std::string kPackage = [] {
  std::string bytes(300000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 253);
  return bytes;
}();

class UpdaterPluginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { keys = new test::MinisignKeys(); }
  static void TearDownTestSuite() { delete keys; }

  void SetUp() override {
    platform_path =
        "/updates/" + std::string(platform::update_target()) + "/" + std::string(platform::update_arch()) + "/0.4.0";
  }

  // The plug-in set up as the application does, with this endpoint and key.
  void start(const std::string& endpoint, const std::string& pubkey) {
    auto plugin = std::make_unique<webview::UpdaterPlugin>([this] { ++ended; });
    driver.bridge().plugins().add(std::move(plugin));
    driver.bridge().plugins().setup(
        Json{{"updater", {{"active", true}, {"endpoints", {endpoint}}, {"pubkey", pubkey}}}}, "0.4.0");
  }

  // A manifest offering `version` with the package at /pkg and `signature_file` as its signature.
  void offer(const std::string& version, const std::string& signature_file) {
    const std::string key = std::string(platform::update_target()) + "-" + std::string(platform::update_arch());
    Json manifest{
        {"version", version},
        {"notes", "notes"},
        {"pub_date", "2026-12-01T00:00:00Z"},
        {"platforms", {{key, {{"url", server.url("/pkg")}, {"signature", base::base64_encode(signature_file)}}}}}};
    server.route(platform_path, reply(200, manifest.dump()));
    server.route("/pkg", reply(200, kPackage));
  }

  std::string endpoint() const { return server.url("/updates/{{target}}/{{arch}}/{{current_version}}"); }

  test::PluginDriver::Reply download(const Json& rid, std::int64_t channel = 77) {
    return driver.call("plugin:updater|download",
                       {{"onEvent", "__CHANNEL__:" + std::to_string(channel)}, {"rid", rid}});
  }

  static test::MinisignKeys* keys;
  test::TlsServer server;
  test::PluginDriver driver;
  std::string platform_path;
  int ended = 0;
};
test::MinisignKeys* UpdaterPluginTest::keys = nullptr;

TEST_F(UpdaterPluginTest, FindsDownloadsAndVerifiesAnUpdateThenRefusesToInstallHere) {
  offer("0.5.0", keys->sign(kPackage));
  start(endpoint(), keys->public_key_base64());

  auto check = driver.call("plugin:updater|check", Json::object());
  ASSERT_TRUE(check.ok) << check.value;
  EXPECT_EQ(check.value["currentVersion"], "0.4.0");
  EXPECT_EQ(check.value["version"], "0.5.0");
  EXPECT_EQ(check.value["body"], "notes");
  EXPECT_EQ(check.value["date"], "2026-12-01T00:00:00Z");
  EXPECT_EQ(check.value["rawJson"]["version"], "0.5.0");
  EXPECT_EQ(server.count(platform_path), 1);

  auto package = download(check.value["rid"]);
  ASSERT_TRUE(package.ok) << package.value;
  const auto messages = driver.messages_for(77);
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages.front(), (Json{{"event", "Started"}, {"data", {{"contentLength", kPackage.size()}}}}));
  EXPECT_EQ(messages.back(), (Json{{"event", "Finished"}}));
  std::size_t progress = 0;
  for (std::size_t i = 1; i + 1 < messages.size(); ++i) {
    EXPECT_EQ(messages[i]["event"], "Progress");
    progress += messages[i]["data"]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(progress, kPackage.size());

  auto install =
      driver.call("plugin:updater|install", {{"updateRid", check.value["rid"]}, {"bytesRid", package.value}});
  EXPECT_FALSE(install.ok);
  EXPECT_EQ(install.value,
            "the update package is genuine, but updates can only be installed on Windows: there is no installer for "
            "this application on this system");
  EXPECT_EQ(ended, 0);
}

TEST_F(UpdaterPluginTest, RefusesAPackageWhoseSignatureDoesNotHold) {
  test::MinisignKeys stranger;
  struct Case {
    std::string name;
    std::string signature;
    std::string error;
  };
  const Case cases[] = {
      {"signed for other bytes", keys->sign(kPackage + "x"),
       "the update package's signature is not valid: the signature does not match the data"},
      {"signed with another key", stranger.sign(kPackage),
       "the update package's signature is not valid: the signature was made with another key (key id mismatch)"},
  };
  start(endpoint(), keys->public_key_base64());
  for (const auto& c : cases) {
    offer("0.5.0", c.signature);
    auto check = driver.call("plugin:updater|check", Json::object());
    ASSERT_TRUE(check.ok) << c.name << ": " << check.value;
    auto package = download(check.value["rid"]);
    EXPECT_FALSE(package.ok) << c.name;
    EXPECT_EQ(package.value, c.error) << c.name;
    // download_and_install refuses the same way and installs nothing.
    auto both =
        driver.call("plugin:updater|download_and_install", {{"onEvent", "__CHANNEL__:5"}, {"rid", check.value["rid"]}});
    EXPECT_EQ(both.value, c.error) << c.name;
  }
  EXPECT_EQ(ended, 0);
}

TEST_F(UpdaterPluginTest, AnswersNullWhenNothingNewerIsOffered) {
  start(endpoint(), keys->public_key_base64());
  offer("0.4.0", keys->sign(kPackage));
  EXPECT_EQ(driver.call("plugin:updater|check", Json::object()).value, nullptr);
  server.route(platform_path, reply(204));
  EXPECT_EQ(driver.call("plugin:updater|check", Json::object()).value, nullptr);
  server.route(platform_path, reply(500, "down"));
  auto failed = driver.call("plugin:updater|check", Json::object());
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.value, "the update endpoint answered 500 Internal Server Error");
}

TEST_F(UpdaterPluginTest, RefusesAnEndpointThatIsNotHttps) {
  offer("0.5.0", keys->sign(kPackage));
  start(
      "http://127.0.0.1:" + std::to_string(server.plain().port()) + "/updates/{{target}}/{{arch}}/{{current_version}}",
      keys->public_key_base64());
  auto check = driver.call("plugin:updater|check", Json::object());
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.value, "The configured updater endpoint must use a secure protocol like `https`.");
  EXPECT_EQ(server.plain().requests().size(), 0u);
}

TEST_F(UpdaterPluginTest, ABuildWithoutAPublicKeyFindsUpdatesButInstallsNone) {
  offer("0.5.0", keys->sign(kPackage));
  start(endpoint(), "");
  auto check = driver.call("plugin:updater|check", Json::object());
  ASSERT_TRUE(check.ok) << check.value;
  EXPECT_EQ(check.value["version"], "0.5.0");
  auto package = download(check.value["rid"]);
  EXPECT_FALSE(package.ok);
  EXPECT_EQ(package.value,
            "this build has no update public key (UPDATE_PUBKEY), so no update package can be verified or installed");
  EXPECT_EQ(server.count("/pkg"), 0);
}

TEST_F(UpdaterPluginTest, FetchesPackagesOverHttpsOnly) {
  start(endpoint(), keys->public_key_base64());
  const std::string key = std::string(platform::update_target()) + "-" + std::string(platform::update_arch());
  const std::string plain = "http://127.0.0.1:" + std::to_string(server.plain().port()) + "/pkg";
  const Json manifest{
      {"version", "0.5.0"},
      {"platforms", {{key, {{"url", plain}, {"signature", base::base64_encode(keys->sign(kPackage))}}}}}};
  server.route(platform_path, reply(200, manifest.dump()));
  auto check = driver.call("plugin:updater|check", Json::object());
  ASSERT_TRUE(check.ok) << check.value;
  EXPECT_EQ(download(check.value["rid"]).value, "the update package must be fetched over https: " + plain);
  EXPECT_EQ(server.count("/pkg"), 0);
}

TEST_F(UpdaterPluginTest, RefusesCallsWithoutTheirResources) {
  start(endpoint(), keys->public_key_base64());
  EXPECT_EQ(driver.call("plugin:updater|download", {{"rid", 1}}).value,
            "invalid args `onEvent` for command `download`: a message channel");
  EXPECT_EQ(download(41).value, "resource id 41 is invalid");
  EXPECT_EQ(driver.call("plugin:updater|install", {{"updateRid", 1}, {"bytesRid", 2}}).value,
            "resource id 1 is invalid");
}

}  // namespace
