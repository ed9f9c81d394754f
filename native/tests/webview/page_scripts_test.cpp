/*
 * Checks the ordered list of scripts that page_scripts puts together from a first script, the
 * internal object and the plugins, and the script that build_delivery_script writes around a
 * batch.
 */
#include "webview/page_scripts.hpp"

#include <gtest/gtest.h>

#include "webview/injected_script.hpp"

namespace {

using namespace mireval::webview;

class ScriptPlugin : public Plugin {
 public:
  ScriptPlugin(std::string name, std::string script) : name_(std::move(name)), script_(std::move(script)) {}
  std::string_view name() const override { return name_; }
  std::string page_script() const override { return script_; }
  // Nothing here sends a call to the plugin; the override is needed because the class must not be
  // abstract.
  bool handle(PluginCall&) override { return false; }

 private:
  std::string name_;
  std::string script_;
};

TEST(PageScripts, FirstScriptThenTheInternalObjectThenThePluginsInTheirOrder) {
  PluginTable plugins;
  plugins.add(std::make_unique<ScriptPlugin>("b", "plugin b;"));
  plugins.add(std::make_unique<ScriptPlugin>("quiet", ""));
  // Added last although its name sorts first, so the expected lists show the order of adding, not
  // of names.
  plugins.add(std::make_unique<ScriptPlugin>("a", "plugin a;"));
  const std::string internals = injected_script("channel");

  EXPECT_EQ(page_scripts("settings;", "channel", plugins),
            (std::vector<std::string>{"settings;", internals, "plugin b;", "plugin a;"}));
  EXPECT_EQ(page_scripts("", "channel", plugins), (std::vector<std::string>{internals, "plugin b;", "plugin a;"}));
  EXPECT_EQ(page_scripts("", "channel", PluginTable{}), std::vector<std::string>{internals});
}

TEST(PageScripts, ABatchIsDeliveredToTheInternalObjectReplacingTheLastScript) {
  std::string script = "left over from the last batch";
  // The batch goes in unquoted, as a JavaScript value and not as a string.
  build_delivery_script(script, R"([[3,{"a":1}]])");
  EXPECT_EQ(script, R"(window.__MIREVAL_INTERNALS__.deliver([[3,{"a":1}]]))");
}

}  // namespace
