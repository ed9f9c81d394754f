#include <gtest/gtest.h>

#include "app/application_context.hpp"
#include "base/build_settings.hpp"
#include "platform/environment.hpp"


namespace {

using namespace mireval::app;

TEST(ApplicationContext, HoldsTheBuiltInConfiguration) {
  mireval::webview::EmbeddedPageTable page;
  page.script_digests = {"'sha256-x'"};
  const ApplicationContext context = build_generated_context(page);

  EXPECT_EQ(context.product_name, "MirevalAgent助手");
  EXPECT_EQ(context.version, "0.4.0");
  EXPECT_EQ(context.identifier, "com.quillfen.app");
  EXPECT_EQ(context.page.script_digests, page.script_digests);
  EXPECT_EQ(context.dev_url, "http://localhost:1420/");
  EXPECT_EQ(context.page_folder, "../dist");
  EXPECT_EQ(context.icon_list, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                         "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"}));

  ASSERT_EQ(context.windows.size(), 1u);
  const auto& window = context.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "MirevalAgent助手 - Dravelo出品");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.width, 1366);
  EXPECT_EQ(window.height, 768);
  EXPECT_EQ(window.min_width, 800);
  EXPECT_EQ(window.min_height, 600);
  EXPECT_TRUE(window.center);
  EXPECT_TRUE(window.resizable);
  EXPECT_FALSE(window.maximized);
  EXPECT_TRUE(window.visible);
  EXPECT_TRUE(window.decorations);
  EXPECT_TRUE(window.drag_drop);

  EXPECT_EQ(context.package.name, "MirevalAgent助手");
  EXPECT_EQ(context.package.version, (SemanticVersion{0, 4, 0, "", ""}));
  EXPECT_EQ(context.package.authors, "you");
  EXPECT_EQ(context.package.description, "AI Agent 开发环境一键安装工具");
  EXPECT_EQ(context.package.package_name, "kovrin-agent-assistant");

  EXPECT_EQ(context.default_window_icon.size, 32);
  EXPECT_EQ(context.default_window_icon.rgba.size(), 4096u);
}

TEST(ApplicationContext, OnlyTheUpdaterHasPluginSettings) {
  const ApplicationContext context = build_generated_context({});
  ASSERT_EQ(context.plugin_settings.size(), 1u);
  const auto& updater = context.plugin_settings.at("updater");
  std::vector<std::string> keys;
  for (const auto& [key, value] : updater.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"active", "endpoints", "pubkey"}));
  EXPECT_EQ(updater["active"], true);
  ASSERT_EQ(updater["endpoints"].size(), 1u);
  const std::string endpoint = updater["endpoints"][0].get<std::string>();
  EXPECT_TRUE(endpoint.starts_with("https://")) << endpoint;
  EXPECT_TRUE(endpoint.ends_with("/updates/{{target}}/{{arch}}/{{current_version}}")) << endpoint;

  // The public key is the build's setting, which has no default: an unset key stays empty
  // (the updater then installs nothing), and a set one is carried as it is.
  EXPECT_EQ(updater["pubkey"].get<std::string>(), mireval::base::setting_value(mireval::settings::UPDATE_PUBKEY));
  mireval::platform::env_store::set("MIREVAL_UPDATE_PUBKEY", "a-key");
  EXPECT_EQ(build_generated_context({}).plugin_settings["updater"]["pubkey"], "a-key");
  mireval::platform::env_store::remove("MIREVAL_UPDATE_PUBKEY");
}

TEST(ApplicationContext, WindowIconIsTheDrawnMark) {
  const auto icon = window_icon_rgba();
  ASSERT_EQ(icon.size(), 32u * 32u * 4u);
  int opaque = 0;
  int clear = 0;
  for (std::size_t i = 3; i < icon.size(); i += 4) {
    opaque += icon[i] == 255;
    clear += icon[i] == 0;
  }
  EXPECT_GT(opaque, 100);  // the mark
  EXPECT_GT(clear, 100);   // the transparent ground around it
}

TEST(SemanticVersion, ParsesAndRejects) {
  EXPECT_EQ(parse_semantic_version("0.4.0"), (SemanticVersion{0, 4, 0, "", ""}));
  EXPECT_EQ(parse_semantic_version("1.22.333-rc.1+b5"), (SemanticVersion{1, 22, 333, "rc.1", "b5"}));
  for (const char* bad : {"", "0.4", "0.4.0.1", "01.2.3", "a.b.c", "1.2.3-", "1.2.3+", "-1.2.3", "1..3"}) {
    EXPECT_FALSE(parse_semantic_version(bad).has_value()) << bad;
  }
}

}  // namespace
