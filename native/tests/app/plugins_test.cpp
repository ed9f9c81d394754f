/*
 * Checks how the plug-ins are registered and how web addresses leave the application. PluginSeams
 * carries two optional replacements, a folder choice and a file that records opened addresses, so
 * the tests can run without a dialog or a browser. The seams are read from the environment or
 * built by hand, then given to register_plugins or url_opener.
 */
#include <gtest/gtest.h>

#include "app/plugins.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
using namespace mireval::app;

TEST(Plugins, TheTestBuildTakesItsSeamsFromTheEnvironment) {
  EXPECT_FALSE(plugin_seams_from_environment().folder_choice.has_value());
  EXPECT_FALSE(plugin_seams_from_environment().opened_urls.has_value());
  platform::env_store::set("MIREVAL_TEST_FOLDER_CHOICE", "/tmp/chosen");
  platform::env_store::set("MIREVAL_TEST_OPENED_URLS", "/tmp/opened.txt");
  const PluginSeams seams = plugin_seams_from_environment();
  // Removed before the checks, so that a failing check leaves nothing behind for later tests. The
  // seams already hold their own values by now.
  platform::env_store::remove("MIREVAL_TEST_FOLDER_CHOICE");
  platform::env_store::remove("MIREVAL_TEST_OPENED_URLS");
  EXPECT_EQ(seams.folder_choice, "/tmp/chosen");
  EXPECT_EQ(seams.opened_urls, std::filesystem::path("/tmp/opened.txt"));
}

TEST(Plugins, RegistersTheSevenInOrderAndSendsNewWindowWebLinksToTheOpener) {
  test::TempDir dir;
  const PluginSeams seams{std::nullopt, dir / "opened.txt"};
  webview::Bridge bridge;
  register_plugins(bridge, {"--automation"}, seams);
  std::vector<std::string> names;
  for (const auto& plugin : bridge.plugins().all()) names.emplace_back(plugin->name());
  EXPECT_EQ(names, std::vector<std::string>(kPluginOrder.begin(), kPluginOrder.end()));

  for (const std::string url : {"https://example.com/a?b=1", "file:///etc/passwd", "http://127.0.0.1:9/x",
                                "javascript:alert(1)", "mailto:a@example.com"}) {
    bridge.open_new_window(url);
  }
  // Two of the five addresses are recorded, in the order of the calls: a new window passes on http
  // and https only.
  EXPECT_EQ(test::read_file(dir / "opened.txt"), "https://example.com/a?b=1\nhttp://127.0.0.1:9/x\n");
  // The opener itself accepts a mailto address, so the limit to web links belongs to the
  // new-window path and not to the opener.
  EXPECT_TRUE(url_opener(seams)("mailto:a@example.com").has_value());
  EXPECT_EQ(test::read_file(dir / "opened.txt"),
            "https://example.com/a?b=1\nhttp://127.0.0.1:9/x\nmailto:a@example.com\n");
}

TEST(Plugins, ARecordingOpenerThatCannotWriteSaysSo) {
  test::TempDir dir;
  // The folder "missing" is never created, so the record file cannot be opened for writing.
  const auto opened = url_opener(PluginSeams{std::nullopt, dir / "missing" / "opened.txt"})("https://example.com/");
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), "cannot record the address in " + platform::path_text(dir / "missing" / "opened.txt"));
}

}  // namespace
