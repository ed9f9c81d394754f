// The agents' files as users really have them: the user's own Anthropic key beside the relay's,
// OpenCode's opencode.jsonc, relay models that name a provider, the agents' folders moved by
// CODEX_HOME and CLAUDE_CONFIG_DIR, files that begin with a byte-order mark.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/config/config_sandbox.hpp"
#include "platform/path_text.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kBom = "\xEF\xBB\xBF";

std::string apply_args(const std::string& agent, const std::string& key, const std::string& model) {
  return Json{{"agent", agent}, {"apiKey", key}, {"model", model}}.dump();
}
std::string agent_args(const std::string& agent) { return Json{{"agent", agent}}.dump(); }

Json configs(test::ConfigSandbox& box) {
  const std::string line = box.call("get_agent_configs");
  EXPECT_TRUE(line.starts_with("ok ")) << line;
  return Json::parse(line.substr(3));
}

TEST(AgentFilesAsFound, ClaudeLosesTheUsersOwnKeyToTheBackupOnly) {
  test::ConfigSandbox box;
  const fs::path settings = box.home() / ".claude" / "settings.json";
  const std::string before =
      R"({"apiKeyHelper": "~/bin/print-key", "env": {"ANTHROPIC_API_KEY": "sk-ant-own", "KEEP": "1"}})";
  test::write_file(settings, before);
  ASSERT_EQ(box.error_of("apply_agent_config", apply_args("claude", "sk-relay", "m")), "");
  Json applied = Json::parse(test::read_file(settings));
  EXPECT_FALSE(applied.contains("apiKeyHelper"));
  EXPECT_FALSE(applied["env"].contains("ANTHROPIC_API_KEY"));
  EXPECT_EQ(applied["env"]["KEEP"], "1");
  EXPECT_EQ(applied["env"]["ANTHROPIC_AUTH_TOKEN"], "sk-relay");
  const auto backups = box.names_with_prefix(settings.parent_path(), "settings.json.bak.");
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(test::read_file(settings.parent_path() / backups[0]), before);

  ASSERT_EQ(box.error_of("clear_agent_config", agent_args("claude")), "");
  EXPECT_EQ(Json::parse(test::read_file(settings)), (Json{{"env", {{"KEEP", "1"}}}}));
}

TEST(AgentFilesAsFound, OpenCodeEditsTheJsoncFileItReadsLastOrRefuses) {
  struct Case {
    const char* name;
    std::string jsonc;
    bool plain;
  };
  const Case cases[] = {
      {"plain JSON", R"({"model": "anthropic/mine", "theme": "dark"})", true},
      {"comments", "{\n  // mine\n  \"model\": \"anthropic/mine\"\n}", false},
      {"a trailing comma", "{\"model\": \"anthropic/mine\",}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ConfigSandbox box;
    const fs::path folder = box.home() / ".config" / "opencode";
    const fs::path jsonc = folder / "opencode.jsonc";
    test::write_file(folder / "opencode.json", R"({"theme": "light"})");
    test::write_file(jsonc, c.jsonc);
    const auto before = box.snapshot();
    const std::pair<std::string, std::string> calls[] = {{"apply_agent_config", apply_args("opencode", "sk-o", "m1")},
                                                         {"clear_agent_config", agent_args("opencode")}};
    for (const auto& [command, args] : calls) {
      const std::string error = box.error_of(command, args);
      if (c.plain) {
        EXPECT_EQ(error, "") << command;
        continue;
      }
      EXPECT_TRUE(
          error.starts_with("无法修改 " + platform::path_text(jsonc) +
                            ": 文件不是纯 JSON（含有注释或尾随逗号等 JSON 以外的写法），文件未改动: 解析 JSON 失败: "))
          << command << ": " << error;
      EXPECT_EQ(box.snapshot(), before) << command;
    }
    if (!c.plain) continue;
    // Applied, then cleared: the jsonc file held the relay's settings in between, the json file
    // never did.
    EXPECT_EQ(Json::parse(test::read_file(folder / "opencode.json")), (Json{{"theme", "light"}}));
    Json cleared = Json::parse(test::read_file(jsonc));
    EXPECT_FALSE(cleared.contains("model"));
    EXPECT_EQ(cleared["theme"], "dark");
    ASSERT_EQ(box.error_of("apply_agent_config", apply_args("opencode", "sk-o", "m1")), "");
    Json applied = Json::parse(test::read_file(jsonc));
    EXPECT_EQ(applied["model"], "openai/m1");
    EXPECT_EQ(applied["provider"]["openai"]["options"]["apiKey"], "sk-o");
  }
}

// OpenCode takes the text before the first "/" for the provider: every relay model goes
// through the openai provider, whatever it names itself.
TEST(AgentFilesAsFound, OpenCodeModelsThatNameAProviderGoThroughTheRelay) {
  test::ConfigSandbox box;
  const fs::path file = box.home() / ".config" / "opencode" / "opencode.json";
  ASSERT_EQ(box.error_of("apply_agent_config", apply_args("opencode", "k", "deepseek/deepseek-v3")), "");
  Json applied = Json::parse(test::read_file(file));
  EXPECT_EQ(applied["model"], "openai/deepseek/deepseek-v3");
  EXPECT_EQ(applied["provider"]["openai"]["models"],
            (Json{{"deepseek/deepseek-v3", {{"name", "deepseek/deepseek-v3"}}}}));
  ASSERT_EQ(box.error_of("apply_agent_config", apply_args("opencode", "k", "openai/gpt-5")), "");
  applied = Json::parse(test::read_file(file));
  EXPECT_EQ(applied["model"], "openai/gpt-5");
  EXPECT_EQ(applied["provider"]["openai"]["models"], (Json{{"gpt-5", {{"name", "gpt-5"}}}}));
  ASSERT_EQ(box.error_of("clear_agent_config", agent_args("opencode")), "");
  EXPECT_EQ(Json::parse(test::read_file(file))["provider"]["openai"]["models"], Json::object());
}

// Set in the application's environment or as a user variable (which the agents started from
// the application receive over it), CODEX_HOME and CLAUDE_CONFIG_DIR are where the files are.
TEST(AgentFilesAsFound, AgentFoldersFollowTheirVariables) {
  for (const bool as_user_variable : {false, true}) {
    SCOPED_TRACE(as_user_variable ? "user variables" : "the application's environment");
    test::ConfigSandbox box;
    const fs::path codex_home = box.home() / "elsewhere" / "codex";
    const fs::path claude_dir = box.home() / "elsewhere" / "claude";
    const std::pair<const char*, fs::path> variables[] = {{"CODEX_HOME", codex_home},
                                                          {"CLAUDE_CONFIG_DIR", claude_dir}};
    for (const auto& [name, folder] : variables) {
      if (as_user_variable) {
        box.set_user_variable(name, platform::path_text(folder));
        box.env.set(name, platform::path_text(box.home() / "not-this-one"));
      } else {
        box.env.set(name, platform::path_text(folder));
      }
    }
    ASSERT_EQ(box.error_of("apply_agent_config", apply_args("codex", "sk-c", "mc")), "");
    ASSERT_EQ(box.error_of("apply_agent_config", apply_args("claude", "sk-k", "mk")), "");
    EXPECT_TRUE(fs::exists(codex_home / "config.toml"));
    EXPECT_EQ(test::read_file(codex_home / ".env"), "OPENAI_KOVRIN_API_KEY = sk-c\n");
    EXPECT_TRUE(fs::exists(claude_dir / "settings.json"));
    EXPECT_FALSE(fs::exists(box.home() / ".codex"));
    EXPECT_FALSE(fs::exists(box.home() / ".claude"));
    EXPECT_FALSE(fs::exists(box.home() / "not-this-one"));
    const Json seen = configs(box);
    EXPECT_EQ(seen["codex"]["model"], "mc");
    EXPECT_EQ(seen["codex"]["api_key"], "sk-c");
    EXPECT_EQ(seen["claude"]["api_key"], "sk-k");

    ASSERT_EQ(box.error_of("clear_agent_config", agent_args("codex")), "");
    ASSERT_EQ(box.error_of("clear_agent_config", agent_args("claude")), "");
    EXPECT_EQ(configs(box)["codex"]["model"], nullptr);
    EXPECT_EQ(configs(box)["claude"]["api_key"], nullptr);
    EXPECT_FALSE(Json::parse(test::read_file(claude_dir / "settings.json"))["env"].contains("ANTHROPIC_AUTH_TOKEN"));
  }
}

// Windows PowerShell 5.1 writes UTF-8 with a byte-order mark; the agents read such files, and
// so does apply, which keeps the mark.
TEST(AgentFilesAsFound, AByteOrderMarkIsReadAndKept) {
  for (const char* agent : {"claude", "opencode"}) {
    SCOPED_TRACE(agent);
    test::ConfigSandbox box;
    const fs::path file = std::string(agent) == "claude" ? box.home() / ".claude" / "settings.json"
                                                         : box.home() / ".config" / "opencode" / "opencode.json";
    test::write_file(file, kBom + R"({"theme": "dark"})");
    ASSERT_EQ(box.error_of("apply_agent_config", apply_args(agent, "k", "m")), "");
    const std::string written = test::read_file(file);
    ASSERT_TRUE(written.starts_with(kBom + "{"));
    Json applied = Json::parse(written.substr(kBom.size()));
    EXPECT_EQ(applied["theme"], "dark");
    EXPECT_TRUE(applied.contains("model") || applied["env"].contains("ANTHROPIC_MODEL"));
    ASSERT_EQ(box.error_of("clear_agent_config", agent_args(agent)), "");
    EXPECT_TRUE(test::read_file(file).starts_with(kBom + "{"));
  }
}

}  // namespace
