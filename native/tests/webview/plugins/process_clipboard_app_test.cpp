/*
 * Checks the process, clipboard and app information commands by the exact JSON text that the page
 * receives. Each fixture registers one service on the bridge of PluginFixture, whose fake desktop
 * records exits and stands in for the clipboard. A call that ends the application is never
 * answered, so "(no answer)" is the expected result there and not a failure.
 */
#include <gtest/gtest.h>

#include "webview/plugins/app_info.hpp"
#include "webview/plugins/clipboard.hpp"
#include "webview/plugins/plugin_fixture.hpp"
#include "webview/plugins/process.hpp"

namespace {

using namespace mireval::webview;

class ProcessPluginTest : public mireval::test::PluginFixture {
 protected:
  // Must be called before the first invoke, as it registers the plug-in. The starter counts its
  // calls and returns the given result, so no real process is started.
  void use(std::expected<void, std::string> start_result) {
    bridge_.plugins().add(std::make_unique<ProcessPlugin>([this, start_result] {
      ++started_;
      return start_result;
    }));
  }
  int started_ = 0;
};

TEST_F(ProcessPluginTest, ExitEndsTheLoopWithTheGivenCode) {
  use({});
  EXPECT_EQ(invoke("plugin:process|exit", {{"code", 3}}), "(no answer)");
  // Without a code the exit uses 0, the second entry in the recorded list.
  EXPECT_EQ(invoke("plugin:process|exit"), "(no answer)");
  EXPECT_EQ(desktop_.exit_codes, (std::vector<int>{3, 0}));
  // 4294967296 is 2^32 and would become 0 if cut to 32 bits, so it has to be rejected and not
  // taken as a successful exit code.
  EXPECT_EQ(invoke("plugin:process|exit", {{"code", 4294967296LL}}),
            R"({"ok":false,"error":"invalid args `code` for command `exit`: expected a 32-bit integer"})");
  EXPECT_EQ(started_, 0);
}

TEST_F(ProcessPluginTest, RestartStartsANewInstanceThenEndsThisOne) {
  use({});
  EXPECT_EQ(invoke("plugin:process|restart"), "(no answer)");
  EXPECT_EQ(started_, 1);
  EXPECT_EQ(desktop_.exit_codes, (std::vector<int>{0}));
}

// The exit depends on the start's result: when no new instance came up, the page gets the error
// and no exit is recorded.
TEST_F(ProcessPluginTest, AFailedStartKeepsThisInstanceRunning) {
  use(std::unexpected("No such file or directory (os error 2)"));
  EXPECT_EQ(invoke("plugin:process|restart"),
            R"x({"ok":false,"error":"cannot restart the application: No such file or directory (os error 2)"})x");
  EXPECT_TRUE(desktop_.exit_codes.empty());
}

class ClipboardPluginTest : public mireval::test::PluginFixture {
 protected:
  ClipboardPluginTest() { bridge_.plugins().add(std::make_unique<ClipboardPlugin>()); }
};

TEST_F(ClipboardPluginTest, TextMakesTheRoundTripAndNoTextIsARejection) {
  // The fake clipboard starts as an empty optional, which means no text and is different from an
  // empty string.
  EXPECT_EQ(invoke("plugin:clipboard-manager|read_text"), R"({"ok":false,"error":"the clipboard contains no text"})");
  // The line ending \r\n and the non-ASCII text must come back unchanged by the read below.
  EXPECT_EQ(invoke("plugin:clipboard-manager|write_text", {{"text", "echo 你好\r\n"}}), R"({"ok":true,"value":null})");
  EXPECT_EQ(invoke("plugin:clipboard-manager|read_text"), R"({"ok":true,"value":"echo 你好\r\n"})");
  EXPECT_EQ(
      invoke("plugin:clipboard-manager|write_text"),
      R"({"ok":false,"error":"invalid args `text` for command `write_text`: command write_text missing required key text"})");
  EXPECT_EQ(invoke("plugin:clipboard-manager|read_image"),
            R"({"ok":false,"error":"Command plugin:clipboard-manager|read_image not found"})");
}

// The page's copy keeps its menu open on a rejection, so a clipboard that another program holds
// must not answer success.
TEST_F(ClipboardPluginTest, AWriteTheClipboardRefusesIsARejection) {
  desktop_.clipboard = "before";
  desktop_.clipboard_failure = "cannot open the clipboard: Access is denied.";
  EXPECT_EQ(invoke("plugin:clipboard-manager|write_text", {{"text", "new"}}),
            R"({"ok":false,"error":"cannot open the clipboard: Access is denied."})");
  // The old text is still there, so the rejection matches what the clipboard holds.
  EXPECT_EQ(desktop_.clipboard, "before");
}

class AppInfoTest : public mireval::test::PluginFixture {
 protected:
  AppInfoTest() {
    // This service goes into core_services and not into plugins, though the page calls it with the
    // same "plugin:" form of command.
    bridge_.core_services().add(
        std::make_unique<AppInfoService>(AppInfo{"MirevalAgent助手", "0.4.0", "com.quillfen.app"}));
  }
};

TEST_F(AppInfoTest, AnswersVersionNameAndIdentifier) {
  EXPECT_EQ(invoke("plugin:app|version"), R"({"ok":true,"value":"0.4.0"})");
  EXPECT_EQ(invoke("plugin:app|name"), R"({"ok":true,"value":"MirevalAgent助手"})");
  EXPECT_EQ(invoke("plugin:app|identifier"), R"({"ok":true,"value":"com.quillfen.app"})");
  EXPECT_EQ(invoke("plugin:app|bundle_type"), R"({"ok":false,"error":"Command plugin:app|bundle_type not found"})");
}

}  // namespace
