#include <gtest/gtest.h>

#include "app/application_context.hpp"
#include "platform/build_settings.hpp"
#include "platform/environment.hpp"

namespace {

using namespace mireval::app;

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
  EXPECT_EQ(updater["pubkey"].get<std::string>(), mireval::platform::setting_value(mireval::settings::UPDATE_PUBKEY));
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

}  // namespace
