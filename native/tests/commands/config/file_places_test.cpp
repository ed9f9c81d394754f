// Where the mirror and agent files go on each system: where their programs read them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/config/config_sandbox.hpp"
#include "platform/path_text.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* kOpenCodeApply = R"({"agent":"opencode","apiKey":"sk-o","model":"m"})";

struct Place {
  const char* name;
  // Sets the sandbox's variables; answers where the file is expected below the sandbox.
  fs::path (*arrange)(test::ConfigSandbox& box, const fs::path& root);
};

// The roaming folder apart from the home folder, so the two places cannot be mixed up.
fs::path roaming_apart(test::ConfigSandbox& box, const fs::path& root) {
  box.env.set(test::kRoamingVariable, platform::path_text(root / "roaming"));
  return root / "roaming";
}

TEST(FilePlaces, UvReadsItsFileFromTheRoamingFolder) {
  const Place places[] = {
      // Windows: %APPDATA%\uv\uv.toml; Linux: $XDG_CONFIG_HOME/uv/uv.toml.
      {"the roaming folder", [](test::ConfigSandbox& box, const fs::path& root) { return roaming_apart(box, root); }},
#ifdef _WIN32
      {"no roaming folder: the profile's AppData\\Roaming",
       [](test::ConfigSandbox& box, const fs::path&) {
         box.env.set(test::kRoamingVariable, "");
         return box.home() / "AppData" / "Roaming";
       }},
#else
      {"no XDG_CONFIG_HOME: ~/.config",
       [](test::ConfigSandbox& box, const fs::path&) {
         box.env.remove(test::kRoamingVariable);
         return box.home() / ".config";
       }},
#endif
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    test::ConfigSandbox box;
    const fs::path root = box.home().parent_path();
    const fs::path file = place.arrange(box, root) / "uv" / "uv.toml";
    ASSERT_EQ(box.error_of("set_mirror", R"({"tool":"uv","url":"https://u"})"), "");
    EXPECT_EQ(test::read_file(file), "index-url = \"https://u\"\n");
    EXPECT_EQ(Json::parse(box.call("get_current_mirrors").substr(3))["uv"], "https://u");
  }
}

TEST(FilePlaces, OpenCodeReadsItsFileFromTheXdgConfigFolder) {
  const Place places[] = {
#ifdef _WIN32
      // OpenCode has no Windows place of its own: XDG_CONFIG_HOME, else the profile's .config.
      {"no XDG_CONFIG_HOME: the profile's .config",
       [](test::ConfigSandbox& box, const fs::path& root) {
         roaming_apart(box, root);
         return box.home() / ".config";
       }},
      {"XDG_CONFIG_HOME",
       [](test::ConfigSandbox& box, const fs::path& root) {
         roaming_apart(box, root);
         box.env.set("XDG_CONFIG_HOME", platform::path_text(root / "xdg"));
         return root / "xdg";
       }},
#else
      {"XDG_CONFIG_HOME", [](test::ConfigSandbox& box, const fs::path& root) { return roaming_apart(box, root); }},
      {"no XDG_CONFIG_HOME: ~/.config",
       [](test::ConfigSandbox& box, const fs::path&) {
         box.env.remove(test::kRoamingVariable);
         return box.home() / ".config";
       }},
#endif
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    test::ConfigSandbox box;
    const fs::path root = box.home().parent_path();
    const fs::path file = place.arrange(box, root) / "opencode" / "opencode.json";
    ASSERT_EQ(box.error_of("apply_agent_config", kOpenCodeApply), "");
    EXPECT_EQ(Json::parse(test::read_file(file))["provider"]["openai"]["options"]["apiKey"], "sk-o");
    ASSERT_EQ(box.error_of("clear_agent_config", R"({"agent":"opencode"})"), "");
    EXPECT_FALSE(Json::parse(test::read_file(file))["provider"]["openai"]["options"].contains("apiKey"));
  }
}

#ifdef _WIN32
// Earlier versions wrote OpenCode's file into the roaming folder, where OpenCode never looks;
// it still holds the relay key, and clearing takes it out too.
TEST(FilePlaces, ClearingOpenCodeAlsoClearsTheFileEarlierVersionsWrote) {
  test::ConfigSandbox box;
  const fs::path root = box.home().parent_path();
  const fs::path earlier = roaming_apart(box, root) / "opencode" / "opencode.json";
  const std::string written = R"({"model": "openai/m", "provider": {"openai": {"options": {"apiKey": "sk-old",
    "baseURL": "https://relay.example.com"}, "models": {"m": {"name": "m"}}}}, "theme": "mine"})";
  test::write_file(earlier, written);
  ASSERT_EQ(box.error_of("clear_agent_config", R"({"agent":"opencode"})"), "");
  EXPECT_EQ(Json::parse(test::read_file(earlier)),
            Json::parse(R"({"provider": {"openai": {"options": {}, "models": {}}}, "theme": "mine"})"));
  const auto backups = box.names_with_prefix(earlier.parent_path(), "opencode.json.bak.");
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(test::read_file(earlier.parent_path() / backups[0]), written);
  EXPECT_FALSE(fs::exists(box.home() / ".config" / "opencode" / "opencode.json"));
}
#endif

}  // namespace
