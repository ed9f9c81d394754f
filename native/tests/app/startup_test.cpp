/*
 * Checks the start of the application from the command line to the exit code. `run` prepares the
 * settings and a bridge, hands both to the function it is given, and turns that function's result
 * into the exit code. The tests pass a function of their own where the real program would open its
 * window, and send page messages to the bridge from inside it.
 */
#include <gtest/gtest.h>

#include "app/plugins.hpp"
#include "app/startup.hpp"
#include "platform/known_folders.hpp"

namespace {

using namespace mireval;
using namespace mireval::app;

TEST(Startup, ReadsTheAutomationSwitchAndKeepsEveryArgument) {
  char program[] = "mireval-agent";
  char automation[] = "--automation";
  char other[] = "--other";
  char* with[] = {program, other, automation};
  char* without[] = {program, other};
  EXPECT_TRUE(parse_startup_options(3, with).automation);
  EXPECT_FALSE(parse_startup_options(2, without).automation);
  // The program name is dropped, the order stays, and the switch remains among the arguments
  // although it has been read.
  EXPECT_EQ(parse_startup_options(3, with).arguments, (std::vector<std::string>{"--other", "--automation"}));
}

TEST(Startup, HandsTheWindowAndABridgeWithTheCommandsAndPluginsToTheFramework) {
  webview::EmbeddedPageTable page;
  page.script_digests = {"'sha256-page'"};
  std::string answer;
  std::vector<std::string> plugins;
  webview::ApplicationSettings seen;
  const int code =
      run(page, StartupOptions{true, {"--automation"}},
          [&](const webview::ApplicationSettings& settings, webview::Bridge& bridge) {
            // Copied out so that the settings can be checked after `run` has returned.
            seen = settings;
            for (const auto& plugin : bridge.plugins().all()) plugins.emplace_back(plugin->name());
            // The page's application commands reach the command surface.
            std::mutex mutex;
            std::condition_variable answered;
            // The callback takes the lock and notifies because the answer may come from another
            // thread than the one that waits below.
            bridge.handle_message(R"({"cmd":"get_platform","payload":{}})", {"main", true}, [&](std::string text) {
              std::lock_guard lock(mutex);
              answer = std::move(text);
              answered.notify_all();
            });
            // Each turn first drains the queue and then waits up to 10 ms, so both an answer that
            // needs the queue and one that comes later are picked up. After 200 turns, about two
            // seconds of waiting, the loop gives up and the comparison below fails instead of the
            // test hanging.
            for (int turn = 0; turn < 200 && answer.empty(); ++turn) {
              bridge.queue().drain_turn([](const std::string&, const auto& done) { done(); });
              std::unique_lock lock(mutex);
              answered.wait_for(lock, std::chrono::milliseconds(10), [&] { return !answer.empty(); });
            }
            // A value that a normal or failed start would not give, so the check of `code` shows
            // that the framework's own result is passed through.
            return std::expected<int, std::string>(7);
          });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(answer, R"({"ok":true,"value":"windows"})");
  EXPECT_EQ(plugins, std::vector<std::string>(kPluginOrder.begin(), kPluginOrder.end()));
  EXPECT_EQ(seen.window.label, "main");
  EXPECT_EQ(seen.name, "mireval-agent");
  EXPECT_TRUE(seen.automation);
  // Has to stop the test on null, since the next check dereferences the page.
  ASSERT_NE(seen.page, nullptr);
  EXPECT_EQ(seen.page->script_digests, page.script_digests);
  EXPECT_EQ(seen.data_dir, platform::local_app_data_dir().value() / "com.quillfen.app");
}

TEST(Startup, ThePageGetsTheAppServiceAndThePermissionListChecksItsPluginCalls) {
  std::vector<std::string> answers;
  run({}, {}, [&](const webview::ApplicationSettings&, webview::Bridge& bridge) {
    for (const std::string name :
         {"plugin:app|version", "plugin:app|identifier", "plugin:window|set_title", "plugin:shell|execute"}) {
      // The name is put into the JSON text as it is, which works because none of these names has a
      // quote or a backslash.
      bridge.handle_message(R"({"cmd":")" + name + R"(","payload":{}})", {"main", true},
                            [&](std::string text) { answers.push_back(std::move(text)); });
    }
    bridge.queue().drain_turn([](const std::string&, const auto& done) { done(); });
    return std::expected<int, std::string>(0);
  });
  // The answers come in the order of the calls. The first two are served by the app plug-in; the
  // last two names are refused by the permission list, which `run` has therefore installed on the
  // bridge.
  EXPECT_EQ(answers, (std::vector<std::string>{
                         R"({"ok":true,"value":"0.4.0"})",
                         R"({"ok":true,"value":"com.quillfen.app"})",
                         R"({"ok":false,"error":"Command plugin:window|set_title not allowed by ACL"})",
                         R"({"ok":false,"error":"Command plugin:shell|execute not allowed by ACL"})",
                     }));
}

TEST(Startup, AFailedWindowEndsWithExitCode101AndTheReason) {
  // Capturing has to begin before `run`, which writes the reason to the standard error stream.
  testing::internal::CaptureStderr();
  const int code = run({}, {}, [](const webview::ApplicationSettings&, webview::Bridge&) {
    return std::expected<int, std::string>(std::unexpected("cannot open the display"));
  });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 101);
  EXPECT_EQ(err, "Failed to setup app: cannot open the display\n");
}

}  // namespace
