#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "webview/win32/page_channel.hpp"

namespace {

using namespace mireval::webview;
using namespace mireval::webview::win32;

TEST(WebView2PageChannel, OnlyTheLocalOriginIsLocal) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"http://mireval.localhost", ""},
      {"http://mireval.localhost/", "/"},
      {"http://mireval.localhost/assets/index.js?v=1#top", "/assets/index.js"},
      {"http://mireval.localhost?x", ""},
      {"http://mireval.localhost/user/", "/user/"},
      // Look-alikes of the host name are other origins.
      {"http://mireval.localhost.example.com/", std::nullopt},
      {"http://mireval.localhost:8080/", std::nullopt},
      {"https://mireval.localhost/", std::nullopt},
      {"http://example.com/", std::nullopt},
      {"file:///C:/Users/a.txt", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [uri, path] : cases) {
    EXPECT_EQ(local_request_path(uri), path) << uri;
    EXPECT_EQ(is_local_uri(uri), path.has_value()) << uri;
  }
}

TEST(WebView2PageChannel, TheWindowOpensThePageAtTheOriginsRoot) {
  EXPECT_EQ(start_address("index.html"), "http://mireval.localhost/");
}

TEST(WebView2PageChannel, CallsCarryTheIdTheirAnswerNames) {
  auto call = parse_page_message(R"({"id":7,"cmd":"get_platform","payload":{}})");
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(std::get<CallMessage>(*call).id, 7);
}

TEST(WebView2PageChannel, MessagesThatCannotBeAnsweredAreRefused) {
  const char* cases[] = {
      "",
      "not json",
      "[1,2]",
      R"({"cmd":"get_platform"})",
      R"({"id":0,"cmd":"x"})",
      R"({"id":-3,"cmd":"x"})",
      R"({"id":"7","cmd":"x"})",
      R"({"id":1.5,"cmd":"x"})",
      R"({"drag":"fly"})",
      R"({"drag":3})",
  };
  for (const char* text : cases) EXPECT_FALSE(parse_page_message(text).has_value()) << text;
  std::string deep(200, '[');
  EXPECT_FALSE(parse_page_message(R"({"id":1,"payload":)" + deep).has_value());
}

TEST(WebView2PageChannel, DragMessagesBecomeTheWindowsDragEvents) {
  struct Case {
    const char* text;
    const char* event;
    Json position;
  };
  const Case cases[] = {
      {R"({"drag":"enter","position":{"x":10,"y":20}})", "mireval://drag-enter", Json{{"x", 10}, {"y", 20}}},
      {R"({"drag":"over","position":{"x":1.5,"y":2}})", "mireval://drag-over", Json{{"x", 1.5}, {"y", 2}}},
      {R"({"drag":"drop","position":{"x":3,"y":4}})", "mireval://drag-drop", Json{{"x", 3}, {"y", 4}}},
      {R"({"drag":"leave"})", "mireval://drag-leave", Json{{"x", 0}, {"y", 0}}},
      // A position that is not one reads as the origin of the view.
      {R"({"drag":"over","position":{"x":"a"}})", "mireval://drag-over", Json{{"x", 0}, {"y", 0}}},
  };
  for (const auto& c : cases) {
    auto message = parse_page_message(c.text);
    ASSERT_TRUE(message.has_value()) << c.text;
    const auto& drag = std::get<DragMessage>(*message);
    EXPECT_EQ(drag_event_name(drag.kind), c.event) << c.text;
    EXPECT_EQ(drag.position, c.position) << c.text;
  }
}

TEST(WebView2PageChannel, AnswersAreScriptsOfTheInternalObject) {
  EXPECT_EQ(answer_script(12, R"({"ok":true,"value":"windows"})"),
            R"(window.__MIREVAL_INTERNALS__.answer(12,{"ok":true,"value":"windows"}))");
}

TEST(WebView2PageChannel, KeysThatReloadOrNavigateAreTheViewsNot) {
  struct Case {
    unsigned key;
    bool ctrl;
    bool alt;
    bool blocked;
  };
  const Case cases[] = {
      {0x74, false, false, true},   // F5
      {0x74, true, false, true},    // Ctrl+F5
      {0x52, true, false, true},    // Ctrl+R
      {0x52, false, false, false},  // R, typed
      {0x52, true, true, false},    // Ctrl+Alt+R (AltGr on some layouts)
      {0x25, false, true, true},    // Alt+Left: back
      {0x27, false, true, true},    // Alt+Right: forward
      {0x24, false, true, true},    // Alt+Home
      {0x25, false, false, false},  // Left, in a text field
      {0x25, true, false, false},   // Ctrl+Left, a word back
      {0xA6, false, false, true},   // the keyboard's back key
      {0xA8, false, false, true},   // the keyboard's refresh key
      {0x43, true, false, false},   // Ctrl+C
      {0x56, true, false, false},   // Ctrl+V
      {0x6B, true, false, false},   // Ctrl+plus: zoom is off through the view's settings
      {0x50, true, false, true},    // Ctrl+P: the view's print dialog
      {0x46, true, false, true},    // Ctrl+F: the view's find bar
      {0x50, false, false, false},  // P, typed
      {0x46, true, true, false},    // Ctrl+Alt+F
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_navigation_key(c.key, c.ctrl, c.alt), c.blocked) << std::hex << c.key << " " << c.ctrl << c.alt;
  }
}

TEST(WebView2PageChannel, OnlyTheStartPageAndThePagesOwnScriptOpenDocumentsOfItsOrigin) {
  struct Case {
    const char* what;
    const char* uri;
    NavigationKind kind;
    bool user;
    bool by_host;
    bool allowed;
  };
  const char* page = "http://mireval.localhost/user";
  const char* root = "http://mireval.localhost/";
  using enum NavigationKind;
  const Case cases[] = {
      // The view reports a navigation through its own API as the user's.
      {"the start page", page, NewDocument, true, true, true},
      {"the start page on a runtime that cannot tell the kind", page, Unknown, true, true, true},
      {"the page's script", page, NewDocument, false, false, true},
      {"a link the user follows", page, NewDocument, true, false, false},
      {"a link the user follows, the kind unknown", page, Unknown, true, false, false},
      {"a reload from the view's menu", root, Reload, true, false, false},
      {"a reload by script", root, Reload, false, false, false},
      {"back with the mouse's button or a swipe", root, BackOrForward, true, false, false},
      {"back with the mouse's button, the kind unknown", root, Unknown, true, false, false},
      {"a script sending the page elsewhere", "https://example.com/", NewDocument, false, false, false},
      {"a dropped link", "https://example.com/", NewDocument, true, false, false},
      {"a dropped file", "file:///C:/Users/a.txt", NewDocument, true, false, false},
      {"the start page's navigation sent elsewhere", "https://example.com/", NewDocument, true, true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(allows_navigation(c.uri, c.kind, c.user, c.by_host), c.allowed) << c.what;
}

}  // namespace
