#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/page_settings.hpp"
#include "platform/environment.hpp"

namespace {

using namespace mireval;

// Sets the page's variables for one test and removes them again, whatever the test did.
class PageSettings : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    for (auto name : app::kPageSettingNames) platform::env_store::remove("MIREVAL_" + std::string(name));
  }
};

// The object that the script defines, read back from its JSON part.
nlohmann::ordered_json defined_values(const std::string& script) {
  const std::string head = "Object.defineProperty(globalThis, \"__MIREVAL_PAGE_SETTINGS__\", {value: Object.freeze(";
  const std::string tail = ")});";
  EXPECT_EQ(script.rfind(head, 0), 0u) << script;
  EXPECT_TRUE(script.ends_with(tail)) << script;
  return nlohmann::ordered_json::parse(script.substr(head.size(), script.size() - head.size() - tail.size()));
}

TEST_F(PageSettings, NoneSetGivesNoScript) { EXPECT_EQ(app::page_settings_script(), ""); }

TEST_F(PageSettings, OnlyTheSetVariablesReachThePageAsTheyAre) {
  platform::env_store::set("MIREVAL_RELAY_BASE_URL", "https://127.0.0.1:4431");
  platform::env_store::set("MIREVAL_MAIL_DOMAINS", "qq.com;163.com");
  // Quotes, line breaks and non-ASCII text stay inside the string literal.
  platform::env_store::set("MIREVAL_SHOP_URL", "https://127.0.0.1:1/\"\n\u2028商店</script>");
  platform::env_store::set("MIREVAL_UNRELATED", "x");
  const std::string script = app::page_settings_script();
  for (unsigned char c : script) EXPECT_LT(c, 0x80) << script;
  EXPECT_EQ(defined_values(script), nlohmann::ordered_json::parse(R"({
    "RELAY_BASE_URL": "https://127.0.0.1:4431",
    "SHOP_URL": "https://127.0.0.1:1/\"\n\u2028商店</script>",
    "MAIL_DOMAINS": "qq.com;163.com"})"));
}

}  // namespace
