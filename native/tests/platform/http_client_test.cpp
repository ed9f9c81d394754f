#include <gtest/gtest.h>

#include "platform/curl/env_proxy.hpp"
#include "platform/environment.hpp"
#include "platform/http_client.hpp"
#include "support/local_http_server.hpp"

namespace {

using namespace mireval::platform;
using mireval::test::LocalHttpServer;
using mireval::test::reply;
using namespace std::chrono_literals;

class HttpClient : public ::testing::Test {
 protected:
  void SetUp() override { env_store::set("no_proxy", "127.0.0.1,localhost"); }
  void TearDown() override { env_store::remove("http_proxy"); }

  HttpRequest get(const std::string& path) {
    HttpRequest request;
    request.url = server.url(path);
    request.total_timeout = 10s;
    return request;
  }

  LocalHttpServer server;
};

TEST_F(HttpClient, FetchesStatusHeadersAndBody) {
  server.route("/file", reply(201, "payload").header("X-Answer", " forty two "));
  server.route("/missing", reply(404, "nothing here"));

  auto ok = http_fetch(get("/file"));
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(ok->head.status, 201);
  EXPECT_EQ(ok->head.reason, "Created");
  EXPECT_EQ(ok->head.header("x-answer"), "forty two");
  EXPECT_EQ(ok->head.final_url, server.url("/file"));
  EXPECT_EQ(ok->body, "payload");

  auto missing = http_fetch(get("/missing"));
  ASSERT_TRUE(missing) << "a status is an answer, not an error";
  EXPECT_EQ(missing->head.status, 404);
  EXPECT_EQ(missing->body, "nothing here");
}

TEST_F(HttpClient, SendsMethodHeadersAndBody) {
  server.route("/api", reply(200, "{}"));
  struct Case {
    std::string method;
    std::optional<std::string> body;
  };
  const Case cases[] = {
      {"GET", std::nullopt}, {"POST", "{\"a\":1}"}, {"PUT", "x"}, {"DELETE", std::nullopt}, {"POST", std::nullopt}};
  for (const auto& c : cases) {
    HttpRequest request = get("/api");
    request.method = c.method;
    request.body = c.body;
    request.headers = {{"Accept-Encoding", "identity"}, {"X-Empty", ""}};
    ASSERT_TRUE(http_fetch(request)) << c.method;
    const auto seen = server.requests().back();
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.body, c.body.value_or(""));
    EXPECT_EQ(seen.header("accept-encoding"), "identity");
    bool has_empty = false;
    for (const auto& [name, value] : seen.headers) has_empty |= name == "x-empty" && value.empty();
    EXPECT_TRUE(has_empty) << "a header with an empty value is still sent";
  }
}

TEST_F(HttpClient, RefusesHeadersThatWouldSplitTheRequest) {
  for (const auto& header : HttpHeaders{{"X-A", "v\r\nInjected: 1"}, {"Bad\nName", "v"}, {"", "v"}, {"A:B", "v"}}) {
    HttpRequest request = get("/api");
    request.headers = {header};
    auto answer = http_fetch(request);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().phase, HttpPhase::Setup);
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpClient, FollowsRedirectsAndReportsTheFinalResponse) {
  server.route("/old", reply(302, "moved").header("Location", "/new"));
  server.route("/new", reply(200, "fresh").header("X-Final", "yes"));
  std::vector<int> heads;
  std::string body;
  auto head = http_stream(
      get("/old"),
      [&](const HttpResponseHead& h) {
        heads.push_back(h.status);
        return true;
      },
      [&](std::string_view piece) {
        body += piece;
        return true;
      });
  ASSERT_TRUE(head) << head.error().message;
  EXPECT_EQ(heads, std::vector<int>{200});
  EXPECT_EQ(head->final_url, server.url("/new"));
  EXPECT_EQ(head->header("x-final"), "yes");
  EXPECT_FALSE(head->header("location"));
  EXPECT_EQ(body, "fresh");

  HttpRequest not_followed = get("/old");
  not_followed.follow_redirects = false;
  auto redirect = http_fetch(not_followed);
  ASSERT_TRUE(redirect);
  EXPECT_EQ(redirect->head.status, 302);
  EXPECT_EQ(redirect->head.header("location"), "/new");
}

TEST_F(HttpClient, OnlyHttpAndHttpsAndAtMostTenRedirects) {
  server.route("/to-file", reply(301).header("Location", "file:///etc/passwd"));
  server.route("/loop", reply(302).header("Location", "/loop"));

  auto to_file = http_fetch(get("/to-file"));
  ASSERT_FALSE(to_file);
  EXPECT_EQ(to_file.error().phase, HttpPhase::Headers);
  EXPECT_NE(to_file.error().message.find("file"), std::string::npos) << to_file.error().message;

  auto loop = http_fetch(get("/loop"));
  ASSERT_FALSE(loop);
  EXPECT_EQ(loop.error().message, "Maximum (10) redirects followed");
  EXPECT_EQ(server.count("/loop"), 11);

  HttpRequest direct;
  direct.url = "file:///etc/passwd";
  auto refused = http_fetch(direct);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().phase, HttpPhase::Connect);
}

TEST_F(HttpClient, NamesThePhaseThatFailed) {
  server.route("/slow-head", reply(200).stall_head(5s));
  server.route("/slow-body", reply(200, "late").stall_body(5s));
  server.route("/cut", reply(200, "0123456789").announce_length(100));
  struct Case {
    std::string url;
    HttpPhase phase;
    std::string message_part;
  };
  const std::string closed_url = "http://127.0.0.1:1/";  // nothing listens on port 1
  const Case cases[] = {
      {closed_url, HttpPhase::Connect, "Failed to connect"},
      {server.url("/slow-head"), HttpPhase::Headers, "timed out"},
      {server.url("/slow-body"), HttpPhase::Body, "timed out"},
      {server.url("/cut"), HttpPhase::Body, "90 bytes remaining"},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    request.url = c.url;
    request.total_timeout = 300ms;
    std::string body;
    auto answer = http_stream(request, {}, [&](std::string_view piece) {
      body += piece;
      return true;
    });
    ASSERT_FALSE(answer) << c.url;
    EXPECT_EQ(answer.error().phase, c.phase) << c.url;
    EXPECT_NE(answer.error().message.find(c.message_part), std::string::npos) << answer.error().message;
    if (c.url == server.url("/cut")) {
      EXPECT_EQ(body, "0123456789");
    }
  }
}

// A server that stops sending ends the transfer once it has sent nothing for the idle time, in
// whichever phase it stopped; one that answers is not hurried.
TEST_F(HttpClient, ATransferThatReceivesNothingFails) {
  server.route("/silent-head", reply(200).stall_head(30s));
  server.route("/silent-body", reply(200, "late").announce_length(4).stall_body(30s));
  server.route("/answers", reply(200, "now"));
  const std::pair<std::string, HttpPhase> stalls[] = {{"/silent-head", HttpPhase::Headers},
                                                      {"/silent-body", HttpPhase::Body}};
  for (const auto& [path, phase] : stalls) {
    HttpRequest request;
    request.url = server.url(path);
    request.idle_timeout = 1s;
    auto answer = http_fetch(request);
    ASSERT_FALSE(answer) << path;
    EXPECT_EQ(answer.error().phase, phase) << path;
    EXPECT_NE(answer.error().message.find("Operation too slow"), std::string::npos) << answer.error().message;
  }
  HttpRequest request;
  request.url = server.url("/answers");
  request.idle_timeout = 1s;
  auto answer = http_fetch(request);
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->body, "now");
}

TEST_F(HttpClient, TheCallerMayStopTheTransfer) {
  server.route("/big", reply(200, std::string(1 << 20, 'x')));
  bool sink_called = false;
  auto at_head = http_stream(
      get("/big"), [](const HttpResponseHead&) { return false; },
      [&](std::string_view) {
        sink_called = true;
        return true;
      });
  ASSERT_TRUE(at_head) << at_head.error().message;
  EXPECT_EQ(at_head->status, 200);
  EXPECT_FALSE(sink_called);

  std::size_t received = 0;
  auto in_body = http_stream(get("/big"), {}, [&](std::string_view piece) {
    received += piece.size();
    return false;
  });
  ASSERT_TRUE(in_body);
  EXPECT_GT(received, 0u);
  EXPECT_LT(received, std::size_t{1} << 20);
}

TEST_F(HttpClient, TakesTheProxyFromTheEnvironmentStore) {
  server.route("http://proxied.invalid/x", reply(200, "via proxy"));
  env_store::set("http_proxy", server.url());
  auto proxied = http_fetch(get("/x"));  // 127.0.0.1 is in no_proxy: straight to the server
  ASSERT_TRUE(proxied);
  EXPECT_EQ(server.requests().back().target, "/x");

  HttpRequest request;
  request.url = "http://proxied.invalid/x";
  request.total_timeout = 10s;
  auto answer = http_fetch(request);
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->body, "via proxy");
  EXPECT_EQ(server.requests().back().target, "http://proxied.invalid/x");
}

TEST(ProxyFromEnvironment, FollowsTheSchemeOfTheAddress) {
  struct Case {
    std::string url;
    Environment::Pairs env;
    std::string proxy;
  };
  // Upper case HTTP_PROXY is settable by a CGI request, and is passed over where names keep their
  // case; where they do not (Windows) it is the one variable http_proxy.
  const Case cases[] = {
      {"http://a/", {{"http_proxy", "http://p1"}}, "http://p1"},
      {"http://a/", {{"HTTP_PROXY", "http://p1"}}, kEnvNamesIgnoreCase ? "http://p1" : ""},
      {"http://a/",
       {{"HTTP_PROXY", "http://p1"}, {"ALL_PROXY", "http://p2"}},
       kEnvNamesIgnoreCase ? "http://p1" : "http://p2"},
      {"HTTPS://a/", {{"HTTPS_PROXY", "http://p3"}, {"http_proxy", "http://p1"}}, "http://p3"},
      {"https://a/", {{"https_proxy", "http://p4"}, {"HTTPS_PROXY", "http://p3"}}, "http://p4"},
      {"https://a/", {{"https_proxy", ""}, {"all_proxy", "socks5://p5"}}, "socks5://p5"},
      {"https://a/", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(proxy_from_environment(c.url, Environment(c.env)).proxy, c.proxy) << c.url;
  EXPECT_EQ(proxy_from_environment("http://a/", Environment(Environment::Pairs{{"NO_PROXY", "a,b"}})).no_proxy, "a,b");
}

TEST(ProxyFromSystemSettings, ServerForTheSchemeElseForAllAndTheBypassList) {
  struct Case {
    std::string url, server, bypass;
    std::string proxy, no_proxy;
  };
  const Case cases[] = {
      {"http://a/", "10.0.0.1:8080", "", "http://10.0.0.1:8080", ""},
      {"https://a/", "10.0.0.1:8080", "", "http://10.0.0.1:8080", ""},
      {"https://a/", "http=h:1; HTTPS = s:2 ;ftp=f:3", "", "http://s:2", ""},
      {"http://a/", "http=h:1;https=s:2", "", "http://h:1", ""},
      {"https://a/", "http=h:1", "", "", ""},  // no server for https: direct
      {"https://a/", "socks=k:1;all:9", "", "http://all:9", ""},
      {"http://a/", "https://secure:3", "", "https://secure:3", ""},
      {"http://a/", "p:1", "*.corp.example; intranet ;<local>;10.*;", "http://p:1", ".corp.example,intranet"},
  };
  for (const auto& c : cases) {
    const ProxyChoice choice = proxy_from_system_settings(c.url, {c.server, c.bypass});
    EXPECT_EQ(choice.proxy, c.proxy) << c.url << " " << c.server;
    EXPECT_EQ(choice.no_proxy, c.no_proxy) << c.bypass;
  }
}

TEST(ChooseProxy, TheEnvironmentBeforeTheSystem) {
  const SystemProxySettings system{"sys:1", "inner"};
  const Environment none;
  const Environment env(Environment::Pairs{{"http_proxy", "http://env:2"}, {"no_proxy", "a"}});
  const Environment only_no_proxy(Environment::Pairs{{"no_proxy", "127.0.0.1"}});
  EXPECT_EQ(choose_proxy("http://x/", none, std::nullopt).proxy, "");
  EXPECT_EQ(choose_proxy("http://x/", none, system).proxy, "http://sys:1");
  EXPECT_EQ(choose_proxy("http://x/", env, system).proxy, "http://env:2");
  EXPECT_EQ(choose_proxy("http://x/", env, system).no_proxy, "a");
  EXPECT_EQ(choose_proxy("http://x/", only_no_proxy, system).no_proxy, "inner,127.0.0.1");
}

}  // namespace
