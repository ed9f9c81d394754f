/*
 * Checks which calls from a page the permission list lets through and what a permitted call
 * carries with it. The tests build the list, put a command name and a CallOrigin to
 * permit_page_call, and get back either a grant that holds a scope or a refusal text. The HTTP
 * test passes the grant on to check_http_scope, and the last test installs the same check in a
 * Bridge to show that it runs before a plug-in is reached. Each test builds its own list, so they
 * share nothing but the constant origin.
 */
#include <gtest/gtest.h>

#include "app/permission_list.hpp"
#include "webview/bridge.hpp"
#include "webview/plugins/http_scope.hpp"

namespace {

using namespace mireval::app;
using mireval::webview::CallOrigin;
using mireval::webview::check_http_scope;
using Json = nlohmann::ordered_json;

// The origin that gets the listed plug-in calls through. `remote` and `other_window` below each
// differ from it in one field, and that alone is enough to have "plugin:dialog|open" refused.
const CallOrigin kMain{"main", true};

TEST(PagePermissionList, PermitsListedCallsOfTheLocalMainPageOnly) {
  const PagePermissionList list = build_page_permission_list();
  const CallOrigin remote{"main", false};
  const CallOrigin other_window{"settings", true};
  struct Case {
    std::string name;
    CallOrigin origin;
    bool permitted;
  };
  // The rows up to "plugin:fs|read_file" hold the origin at kMain and vary the name; the plug-in
  // rows after them vary the origin. "plugin:dialog|open" is in both groups, permitted from kMain
  // and refused from the other two, so there the refusal can come only from the origin.
  const Case cases[] = {
      {"plugin:dialog|open", kMain, true},
      {"plugin:dialog|message", kMain, true},
      {"plugin:process|exit", kMain, true},
      {"plugin:process|restart", kMain, true},
      {"plugin:shell|open", kMain, true},
      {"plugin:clipboard-manager|write_text", kMain, true},
      {"plugin:updater|download_and_install", kMain, true},
      {"plugin:app|version", kMain, true},
      {"plugin:resources|close", kMain, true},
      {"plugin:store|set", kMain, true},
      {"plugin:event|listen", kMain, true},
      {"plugin:window|internal_toggle_maximize", kMain, true},
      {"plugin:window|set_title", kMain, false},
      {"plugin:window|close", kMain, false},
      {"plugin:window|create", kMain, false},
      {"plugin:clipboard-manager|read_image", kMain, false},
      {"plugin:clipboard-manager|write_html", kMain, false},
      {"plugin:shell|execute", kMain, false},
      {"plugin:fs|read_file", kMain, false},  // a plug-in the application does not register
      {"plugin:dialog|open", remote, false},
      {"plugin:dialog|open", other_window, false},
      {"plugin:http|fetch", remote, false},
      {"plugin:http|fetch", other_window, false},
      {"get_platform", other_window, true},  // application commands pass from any window of the own page
      {"get_platform", kMain, true},
      {"no_such_command", kMain, true},  // the command surface answers it
      {"get_platform", remote, false},
  };
  for (const auto& c : cases) {
    const auto granted = permit_page_call(list, c.name, c.origin);
    EXPECT_EQ(granted.has_value(), c.permitted) << c.name << " from " << c.origin.window_label;
    if (!c.permitted) {
      // The text names the command but not the reason, so an unlisted name and a wrong origin are
      // refused in the same words.
      EXPECT_EQ(granted.error(), "Command " + c.name + " not allowed by ACL");
    }
  }
}

// The HTTP plug-in's commands carry the scope of every http and https address, which the
// plug-in checks each address against; no other call carries one.
TEST(PagePermissionList, HttpCallsCarryTheScopeOfWebAddresses) {
  const PagePermissionList list = build_page_permission_list();
  for (const char* name : {"plugin:http|fetch", "plugin:http|fetch_cancel", "plugin:http|fetch_send",
                           "plugin:http|fetch_read_body", "plugin:http|fetch_cancel_body"}) {
    // The assertion has to stop the test here, because the lines below dereference the grant,
    // which is undefined when it holds an error.
    const auto granted = permit_page_call(list, name, kMain);
    ASSERT_TRUE(granted.has_value()) << name;
    // std::nullopt means that the address is within the scope; a refusal is returned as its text.
    // Neither the host nor an explicit port narrows the scope, as the loopback address with port
    // 8080 shows.
    EXPECT_EQ(check_http_scope(*granted, "https://relay.example.com/api/v1/auth/login"), std::nullopt) << name;
    EXPECT_EQ(check_http_scope(*granted, "http://127.0.0.1:8080/x"), std::nullopt) << name;
    EXPECT_EQ(check_http_scope(*granted, "file:///etc/passwd"),
              "only http and https addresses may be requested: file:///etc/passwd")
        << name;
  }
  for (const char* name : {"plugin:dialog|open", "plugin:shell|open", "get_platform"}) {
    const auto granted = permit_page_call(list, name, kMain);
    ASSERT_TRUE(granted.has_value()) << name;
    EXPECT_TRUE(granted->urls.empty()) << name;
  }
}

// The list as the bridge applies it: a refused call never reaches its plug-in; a permitted
// name without a plug-in behind it answers a plain error text.
TEST(PagePermissionList, TheBridgeRefusesBeforeRouting) {
  // Takes the place of the "window" plug-in. It counts the calls that get as far as a plug-in and
  // returns false for each, which the bridge turns into the "not found" answer.
  class Recorder : public mireval::webview::Plugin {
   public:
    explicit Recorder(int& calls) : calls_(calls) {}
    std::string_view name() const override { return "window"; }
    bool handle(mireval::webview::PluginCall&) override {
      ++calls_;
      return false;
    }
    // Refers to the test's own counter, because the bridge takes over the plug-in and the test
    // keeps no pointer to it.
    int& calls_;
  };
  int calls = 0;
  // The list and the counter are declared before the bridge, so they are destroyed after it. The
  // bridge holds references to both, through the permission check and the Recorder.
  const PagePermissionList list = build_page_permission_list();
  mireval::webview::Bridge bridge;
  bridge.plugins().add(std::make_unique<Recorder>(calls));
  bridge.set_permission_check(
      [&list](const std::string& name, const CallOrigin& origin) { return permit_page_call(list, name, origin); });
  // Sends one message as the main page and returns its answer. The queue is drained before the
  // return, so an answer that waits there is delivered first; the drain callback has no page to
  // serve and reports done at once.
  const auto call = [&](const std::string& name) {
    std::string answer;
    bridge.handle_message(Json{{"cmd", name}, {"payload", Json::object()}}.dump(), kMain,
                          [&](std::string text) { answer = std::move(text); });
    bridge.queue().drain_turn([](const std::string&, const auto& done) { done(); });
    return answer;
  };
  EXPECT_EQ(call("plugin:window|set_title"),
            R"({"ok":false,"error":"Command plugin:window|set_title not allowed by ACL"})");
  EXPECT_EQ(calls, 0);
  // "title" is permitted, so it reaches the Recorder and the count goes from 0 to 1.
  // "plugin:path|join" is permitted too but has no plug-in registered here, and gets the same kind
  // of answer.
  EXPECT_EQ(call("plugin:window|title"), R"({"ok":false,"error":"Command plugin:window|title not found"})");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(call("plugin:path|join"), R"({"ok":false,"error":"Command plugin:path|join not found"})");
}

}  // namespace
