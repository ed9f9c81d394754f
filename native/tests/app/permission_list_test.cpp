#include <gtest/gtest.h>

#include "app/permission_list.hpp"
#include "webview/bridge.hpp"

namespace {

using namespace mireval::app;
using mireval::webview::CallOrigin;
using Json = nlohmann::ordered_json;

const CallOrigin kMain{"main", true};

TEST(PagePermissionList, GrantsEachNameOnceToTheLocalMainWindow) {
  const PagePermissionList list = build_page_permission_list();
  EXPECT_EQ(list.allowed.size(), 123u);
  EXPECT_TRUE(list.denied.empty());
  EXPECT_TRUE(list.global_scopes.empty());
  EXPECT_FALSE(list.has_app_manifest);
  std::map<std::string, int> per_prefix;
  for (const auto& [name, entries] : list.allowed) {
    ASSERT_EQ(entries.size(), 1u) << name;
    EXPECT_TRUE(entries[0].local) << name;
    EXPECT_EQ(entries[0].windows, std::vector<std::string>{"main"}) << name;
    EXPECT_TRUE(entries[0].webviews.empty()) << name;
    EXPECT_EQ(entries[0].scope_id.has_value(), name.starts_with("plugin:http|")) << name;
    ++per_prefix[name.substr(0, name.find('|') + 1)];
  }
  const std::map<std::string, int> expected = {
      {"plugin:app|", 8},      {"plugin:clipboard-manager|", 2}, {"plugin:dialog|", 3},  {"plugin:event|", 4},
      {"plugin:http|", 5},     {"plugin:image|", 5},             {"plugin:menu|", 22},   {"plugin:path|", 8},
      {"plugin:process|", 2},  {"plugin:resources|", 1},         {"plugin:shell|", 1},   {"plugin:store|", 14},
      {"plugin:tray|", 12},    {"plugin:updater|", 4},           {"plugin:webview|", 4}, {"plugin:window|", 28},
  };
  EXPECT_EQ(per_prefix, expected);
}

TEST(PagePermissionList, HttpEntriesCarryScopes1To5WithHttpsFirst) {
  const PagePermissionList list = build_page_permission_list();
  const std::vector<std::pair<std::string, std::uint64_t>> ids = {
      {"plugin:http|fetch", 1}, {"plugin:http|fetch_cancel", 2}, {"plugin:http|fetch_send", 3},
      {"plugin:http|fetch_read_body", 4}, {"plugin:http|fetch_cancel_body", 5}};
  for (const auto& [name, id] : ids) EXPECT_EQ(list.allowed.at(name)[0].scope_id, id) << name;
  ASSERT_EQ(list.command_scopes.size(), 5u);
  for (const auto& [id, scope] : list.command_scopes) {
    EXPECT_EQ(scope.allow, (std::vector<Json>{{{"url", "https://**"}}, {{"url", "http://**"}}})) << id;
    EXPECT_TRUE(scope.deny.empty()) << id;
  }
  const auto granted = permit_page_call(list, "plugin:http|fetch", kMain);
  ASSERT_TRUE(granted.has_value());
  EXPECT_EQ(granted->allow, list.command_scopes.at(1).allow);
  EXPECT_TRUE(permit_page_call(list, "plugin:dialog|open", kMain)->allow.empty());
}

TEST(PagePermissionList, PermitsListedCallsOfTheLocalMainPageOnly) {
  const PagePermissionList list = build_page_permission_list();
  const CallOrigin remote{"main", false};
  const CallOrigin other_window{"settings", true};
  struct Case {
    std::string name;
    CallOrigin origin;
    bool permitted;
  };
  const Case cases[] = {
      {"plugin:dialog|open", kMain, true},
      {"plugin:process|exit", kMain, true},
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
      {"get_platform", kMain, true},
      {"no_such_command", kMain, true},  // the command surface answers it
      {"get_platform", remote, false},
  };
  for (const auto& c : cases) {
    const auto granted = permit_page_call(list, c.name, c.origin);
    EXPECT_EQ(granted.has_value(), c.permitted) << c.name << " from " << c.origin.window_label;
    if (!c.permitted) {
      EXPECT_EQ(granted.error(), "Command " + c.name + " not allowed by ACL");
    }
    if (c.name.starts_with("plugin:")) {
      EXPECT_EQ(check_page_call(list, c.name, c.origin).has_value(), c.permitted) << c.name;
    }
  }
}

TEST(PagePermissionList, WindowPatternsAreGlobs) {
  struct Case {
    std::string pattern;
    std::string label;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},     {"main", "main2", false},   {"main", "mai", false},    {"main", "Main", false},
      {"*", "anything", true},    {"*", "", true},            {"ma*", "main", true},     {"*in", "main", true},
      {"m?in", "main", true},     {"m?in", "min", false},     {"m[a-c]in", "main", true}, {"m[!a]in", "main", false},
      {"m[ab]in", "mbin", true},  {"**", "a", true},          {"[", "[", true},          {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.label), c.matches) << c.pattern << " " << c.label;
}

// The list as the bridge applies it: a refused call never reaches its plug-in; a permitted
// name without a plug-in behind it answers a plain error text.
TEST(PagePermissionList, TheBridgeRefusesBeforeRouting) {
  class Recorder : public mireval::webview::Plugin {
   public:
    explicit Recorder(int& calls) : calls_(calls) {}
    std::string_view name() const override { return "window"; }
    bool handle(mireval::webview::PluginCall&) override {
      ++calls_;
      return false;
    }
    int& calls_;
  };
  int calls = 0;
  const PagePermissionList list = build_page_permission_list();
  mireval::webview::Bridge bridge;
  bridge.plugins().add(std::make_unique<Recorder>(calls));
  bridge.set_permission_check(
      [&list](const std::string& name, const CallOrigin& origin) { return permit_page_call(list, name, origin); });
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
  EXPECT_EQ(call("plugin:window|title"), R"({"ok":false,"error":"Command plugin:window|title not found"})");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(call("plugin:path|join"), R"({"ok":false,"error":"Command plugin:path|join not found"})");
}

}  // namespace
