/*
 * Checks which addresses may leave the application, at three levels: the rule shell_may_open, the
 * handling of new-window links, and the plug-in's open command. The opener is a function passed
 * in, so the tests record addresses and no program is launched. A refused address must show up
 * both as a rejection and as an absence from the recorded list.
 */
#include <gtest/gtest.h>

#include "webview/plugins/plugin_fixture.hpp"
#include "webview/plugins/shell.hpp"

namespace {

using namespace mireval::webview;

TEST(ShellValidation, OnlyWebMailAndPhoneAddressesMayBeOpened) {
  struct Case {
    std::string url;
    bool allowed;
  };
  // The whole text has to fit, from its first character: an option placed before an address, a
  // line break or a control character after it, and a scheme in capitals are all refused.
  const Case cases[] = {
      {"https://shop.example.com/buy?x=1", true},
      {"http://127.0.0.1:8080/", true},
      {"https://商店.example/", true},
      {"mailto:help@example.com", true},
      {"tel:10086", true},
      {"https://ab", true},
      {"https://a", false},  // a word character and at least one more
      {"https://", false},
      {"https:///etc/passwd", false},
      {"https://-x.example", false},
      {"HTTPS://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"app://localhost/index.html", false},
      {"/usr/bin/xterm", false},
      {"--help https://example.com", false},
      {"ftp://example.com", false},
      {"https://example.com/\nsecond", false},
      {"https://example.com/\x7f", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(shell_may_open(c.url), c.allowed) << c.url;
}

// This rule is narrower than shell_may_open: mailto and tel addresses pass there but are dropped
// here. A dropped link gives no error, so the recorded list is the only evidence.
TEST(ShellValidation, NewWindowLinksReachTheOpenerOnlyForWebAddresses) {
  std::vector<std::string> opened;
  const UrlOpener opener = [&](const std::string& url) -> std::expected<void, std::string> {
    opened.push_back(url);
    return {};
  };
  for (const std::string url : {"https://example.com/a", "http://example.com/b", "mailto:a@example.com", "tel:10086",
                                "file:///etc/passwd", "app://localhost/x", "about:blank"}) {
    open_new_window_link(url, opener);
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a", "http://example.com/b"}));
}

class ShellPluginTest : public mireval::test::PluginFixture {
 protected:
  ShellPluginTest() {
    bridge_.plugins().add(
        std::make_unique<ShellPlugin>([this](const std::string& url) -> std::expected<void, std::string> {
          // Recorded before the failure is decided, so an address whose opening fails still
          // appears in opened_.
          opened_.push_back(url);
          // An address ending in /broken lets a test see the opener's own error passed on to the
          // page.
          if (url.ends_with("/broken")) return std::unexpected("no browser (os error 2)");
          return {};
        }));
  }
  std::vector<std::string> opened_;
};

TEST_F(ShellPluginTest, OpensAllowedAddressesAndRefusesTheRest) {
  struct Case {
    Json payload;
    std::string answer;
  };
  // The payloads are refused for different reasons: a scheme that is not allowed, a chosen program
  // even with a good address, a missing path, and a path of the wrong type.
  const Case cases[] = {
      {{{"path", "https://shop.example.com/"}}, R"({"ok":true,"value":null})"},
      {{{"path", "https://shop.example.com/broken"}}, R"x({"ok":false,"error":"no browser (os error 2)"})x"},
      {{{"path", "file:///etc/passwd"}},
       R"({"ok":false,"error":"the address file:///etc/passwd may not be opened: only http, https, mailto and tel addresses are"})"},
      {{{"path", "https://shop.example.com/"}, {"with", "/bin/sh"}},
       R"({"ok":false,"error":"invalid args `with` for command `open`: opening with a chosen program is not allowed"})"},
      {Json::object(),
       R"({"ok":false,"error":"invalid args `path` for command `open`: command open missing required key path"})"},
      {{{"path", 5}}, R"({"ok":false,"error":"invalid args `path` for command `open`: expected a string"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(invoke("plugin:shell|open", c.payload), c.answer) << c.payload.dump();
  // Two addresses for six calls: the other four were refused before the opener ran.
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://shop.example.com/", "https://shop.example.com/broken"}));
  EXPECT_EQ(invoke("plugin:shell|execute", {{"program", "sh"}}),
            R"({"ok":false,"error":"Command plugin:shell|execute not found"})");
}

}  // namespace
