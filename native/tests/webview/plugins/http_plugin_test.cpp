#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "support/tls_server.hpp"
#include "webview/plugins/http_plugin.hpp"
#include "webview/plugins/plugin_driver.hpp"

namespace {

using namespace mireval;
using mireval::test::reply;
using webview::Json;

class HttpPluginTest : public ::testing::Test {
 protected:
  // The permission check has to be in place before a test calls anything, since it supplies the
  // scope that the plug-in checks addresses against.
  void SetUp() override {
    // The scope comes with each call, as the permission check grants it.
    driver.bridge().set_permission_check([](const std::string&, const webview::CallOrigin&) {
      // Any port is admitted because the server's port is not fixed here. The path is what
      // separates the addresses the tests may reach from those they may not.
      return std::expected<webview::CallScope, std::string>(
          webview::CallScope{{"https://127.0.0.1:*/allowed/*", "http://127.0.0.1:*/allowed/*"}});
    });
    driver.bridge().plugins().add(std::make_unique<webview::HttpPlugin>());
  }

  // Keys in `extra` replace those of the default GET configuration, so a test names just what
  // differs. The reply's value is the request's resource id, or the rejection text.
  test::PluginDriver::Reply fetch(const std::string& url, Json extra = Json::object()) {
    Json config{{"method", "GET"}, {"url", url}, {"headers", Json::array()}, {"data", nullptr}};
    config.update(extra);
    return driver.call("plugin:http|fetch", {{"clientConfig", config}});
  }

  // fetch, fetch_send, then fetch_read_body to the end: the head and the whole body.
  std::pair<Json, std::string> round_trip(const std::string& url, Json extra = Json::object()) {
    auto request = fetch(url, std::move(extra));
    EXPECT_TRUE(request.ok) << request.value;
    auto head = driver.call("plugin:http|fetch_send", {{"rid", request.value}});
    EXPECT_TRUE(head.ok) << head.value;
    std::string body;
    // Starts again at zero, so `reads` holds the number of pieces of the latest round trip.
    reads = 0;
    for (;;) {
      // The id comes from the head, not from the request. The loop ends on the piece marked done
      // or on a rejection, so a failing read cannot spin forever.
      auto piece = driver.call("plugin:http|fetch_read_body", {{"rid", head.value["rid"]}});
      if (!piece.ok) {
        ADD_FAILURE() << piece.value;
        break;
      }
      // Each piece is base64 text of its own and is decoded before it is appended; the encoded
      // texts are not joined first.
      body += base::base64_decode(piece.value["data"].get<std::string>()).value();
      ++reads;
      if (piece.value["done"].get<bool>()) break;
    }
    return {head.value, body};
  }

  // Declared before the driver and so destroyed after it: the plug-in goes away while the server
  // still exists.
  test::TlsServer server;
  test::PluginDriver driver;
  int reads = 0;
};

TEST_F(HttpPluginTest, StreamsALargeBodyOverTlsInPieces) {
  // 3 << 19 is 1,572,864 bytes, or 1.5 MiB.
  std::string large(3 << 19, '\0');
  // The pattern repeats every 251 bytes, a prime, so a lost or swapped block of a power-of-two
  // size changes the content and not just the length.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
  server.route("/allowed/big", reply(200, large).header("X-Kind", "bytes"));
  const auto [head, body] = round_trip(server.url("/allowed/big"));
  EXPECT_EQ(head["status"], 200);
  EXPECT_EQ(head["statusText"], "OK");
  EXPECT_EQ(head["url"], server.url("/allowed/big"));
  // Compared inside EXPECT_TRUE so that a failure prints the size and not the whole body.
  EXPECT_TRUE(body == large) << "body of " << body.size() << " bytes";
  EXPECT_GT(reads, 1);  // handed over piece by piece, not as one
  bool kind = false;
  for (const auto& pair : head["headers"]) kind = kind || (pair[0] == "X-Kind" && pair[1] == "bytes");
  EXPECT_TRUE(kind) << head["headers"];
  // A body read to its end is forgotten.
  auto again = driver.call("plugin:http|fetch_read_body", {{"rid", head["rid"]}});
  EXPECT_FALSE(again.ok);
}

TEST_F(HttpPluginTest, SendsMethodHeadersAndBodyAndAnswersEveryStatus) {
  server.route("/allowed/login", reply(401, R"({"message":"bad"})"));
  // The header pairs are spelled with Json::array because a brace list of pairs that start with a
  // string would become a JSON object.
  const auto [head, body] = round_trip(server.url("/allowed/login"),
                                       {{"method", "POST"},
                                        {"headers", Json::array({Json::array({"Content-Type", "application/json"})})},
                                        {"data", base::base64_encode(R"({"email":"a@b.cn"})")}});
  // An error status is still an answer: round_trip expects fetch_send to succeed, and the page
  // reads 401 from the head.
  EXPECT_EQ(head["status"], 401);
  EXPECT_EQ(head["statusText"], "Unauthorized");
  EXPECT_EQ(body, R"({"message":"bad"})");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  EXPECT_EQ(requests[0].body, R"({"email":"a@b.cn"})");
}

TEST_F(HttpPluginTest, RefusesAddressesOutsideTheScopeBeforeSendingAnything) {
  server.route("/elsewhere", reply(200, "secret"));
  // The redirect starts inside the scope and points out of it. Location is relative, so it must be
  // resolved before the check, and the refusal below names the full address.
  server.route("/allowed/jump", reply(302).header("Location", "/elsewhere"));
  const std::string outside = server.url("/elsewhere");
  auto refused = fetch(outside);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "url not allowed on the configured scope: " + outside);
  auto other_scheme = fetch("file:///etc/passwd");
  EXPECT_EQ(other_scheme.value, "only http and https addresses may be requested: file:///etc/passwd");

  // A redirect is checked before it is followed.
  auto request = fetch(server.url("/allowed/jump"));
  ASSERT_TRUE(request.ok) << request.value;
  auto sent = driver.call("plugin:http|fetch_send", {{"rid", request.value}});
  EXPECT_FALSE(sent.ok);
  EXPECT_EQ(sent.value, "url not allowed on the configured scope: " + outside);
  EXPECT_EQ(server.count("/elsewhere"), 0);
}

TEST_F(HttpPluginTest, RefusesMalformedRequests) {
  const std::string url = server.url("/allowed/x");
  // Each entry spoils one field of an otherwise good request: a method with line breaks, a header
  // without a value, data that is not base64, and an address that is not a string. All are refused
  // by fetch, before there is anything to send.
  const Json bad[] = {
      {{"method", "GET / HTTP/1.1\r\nX-Injected: 1\r\n"}},
      {{"headers", Json::array({Json::array({"X-Only-Name"})})}},
      {{"data", "not base64!"}},
      {{"url", 5}},
  };
  for (const auto& extra : bad) {
    auto answer = fetch(url, extra);
    EXPECT_FALSE(answer.ok) << extra;
    EXPECT_TRUE(answer.value.get<std::string>().starts_with("invalid args `clientConfig` for command `fetch`"))
        << answer.value;
  }
  EXPECT_EQ(driver.call("plugin:http|fetch_send", {{"rid", 999}}).value, "resource id 999 is invalid");
  EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(HttpPluginTest, CancelledBodiesAndRequestsStop) {
  // The 30 s stall outlasts the 20 s that the driver waits, so an answer that depended on the
  // whole body would fail the test.
  server.route("/allowed/slow", reply(200, std::string(1 << 20, 'x')).stall_body(std::chrono::seconds(30)));
  auto request = fetch(server.url("/allowed/slow"));
  auto head = driver.call("plugin:http|fetch_send", {{"rid", request.value}});
  ASSERT_TRUE(head.ok) << head.value;
  EXPECT_EQ(driver.call("plugin:http|fetch_cancel_body", {{"rid", head.value["rid"]}}).value, nullptr);
  EXPECT_FALSE(driver.call("plugin:http|fetch_read_body", {{"rid", head.value["rid"]}}).ok);

  // Cancelled before it was sent: the send fails and nothing reaches the server.
  auto second = fetch(server.url("/allowed/never"));
  EXPECT_TRUE(driver.call("plugin:http|fetch_cancel", {{"rid", second.value}}).ok);
  auto sent = driver.call("plugin:http|fetch_send", {{"rid", second.value}});
  // A cancelled request is told apart from an unknown id, which would answer "resource id ... is
  // invalid".
  EXPECT_EQ(sent.value, "the request was cancelled");
  EXPECT_EQ(server.count("/allowed/never"), 0);
}

TEST_F(HttpPluginTest, TransportFailuresAreTheSendsRejection) {
  // Nothing listens on port 1: the connection is refused.
  auto request = fetch("https://127.0.0.1:1/allowed/x");
  auto sent = driver.call("plugin:http|fetch_send", {{"rid", request.value}});
  EXPECT_FALSE(sent.ok);
  // Only the host is looked for, which leaves the rest of the transport's error text free to vary.
  EXPECT_NE(sent.value.get<std::string>().find("127.0.0.1"), std::string::npos) << sent.value;
}

}  // namespace
