#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/config/config_sandbox.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

const std::string kBom = "\xEF\xBB\xBF";
constexpr const char* kRelay = "https://relay.example.com";
const char* const kClaudeVariables[] = {"ANTHROPIC_AUTH_TOKEN", "ANTHROPIC_MODEL", "ANTHROPIC_BASE_URL",
                                        "API_TIMEOUT_MS"};

std::string apply_args(const std::string& agent, const std::string& key, const std::string& model) {
  return nlohmann::json{{"agent", agent}, {"apiKey", key}, {"model", model}}.dump();
}
std::string agent_args(const std::string& agent) { return nlohmann::json{{"agent", agent}}.dump(); }

nlohmann::json configs(test::ConfigSandbox& box) {
  const std::string line = box.call("get_agent_configs");
  EXPECT_TRUE(line.starts_with("ok ")) << line;
  return nlohmann::json::parse(line.substr(3));
}

const nlohmann::json kNoConfig = {{"api_key", nullptr}, {"base_url", nullptr}, {"model", nullptr}};

class AgentConfig : public ::testing::Test {
 protected:
  test::ConfigSandbox box;
  fs::path settings = box.home() / ".claude" / "settings.json";
  fs::path codex_config = box.home() / ".codex" / "config.toml";
  fs::path codex_env = box.home() / ".codex" / ".env";
  fs::path opencode = box.home() / ".config" / "opencode" / "opencode.json";
};

TEST_F(AgentConfig, NothingConfigured) {
  EXPECT_EQ(configs(box), (nlohmann::json{{"claude", kNoConfig}, {"codex", kNoConfig}}));
}

TEST_F(AgentConfig, ClaudeApplyReadBackAndClear) {
  test::write_file(settings, R"({"model": "old", "theme": "暗", "env": {"KEEP": "1", "ANTHROPIC_MODEL": "x"}})");
  ASSERT_EQ(box.error_of("apply_agent_config", apply_args("claude", "sk-1", "a \"b\" c")), "");
  EXPECT_EQ(test::read_file(settings),
            "{\n"
            "  \"env\": {\n"
            "    \"ANTHROPIC_AUTH_TOKEN\": \"sk-1\",\n"
            "    \"ANTHROPIC_BASE_URL\": \"https://relay.example.com\",\n"
            "    \"ANTHROPIC_MODEL\": \"a \\\"b\\\" c\",\n"
            "    \"API_TIMEOUT_MS\": \"3000000\",\n"
            "    \"KEEP\": \"1\"\n"
            "  },\n"
            "  \"theme\": \"暗\"\n"
            "}");
  EXPECT_EQ(box.user_variable("ANTHROPIC_AUTH_TOKEN"), "sk-1");
  EXPECT_EQ(box.user_variable("ANTHROPIC_MODEL"), "a \"b\" c");
  EXPECT_EQ(box.user_variable("ANTHROPIC_BASE_URL"), kRelay);
  EXPECT_EQ(box.user_variable("API_TIMEOUT_MS"), "3000000");
  EXPECT_EQ(configs(box)["claude"],
            (nlohmann::json{{"api_key", "sk-1"}, {"base_url", kRelay}, {"model", "a \"b\" c"}}));
  const auto backups = box.names_with_prefix(settings.parent_path(), "settings.json.bak.");
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(test::read_file(settings.parent_path() / backups[0]),
            R"({"model": "old", "theme": "暗", "env": {"KEEP": "1", "ANTHROPIC_MODEL": "x"}})");

  ASSERT_EQ(box.error_of("clear_agent_config", agent_args("claude")), "");
  EXPECT_EQ(test::read_file(settings), "{\n  \"env\": {\n    \"KEEP\": \"1\"\n  },\n  \"theme\": \"暗\"\n}");
  for (const char* name : kClaudeVariables) EXPECT_EQ(box.user_variable(name), std::nullopt) << name;
  EXPECT_EQ(configs(box)["claude"], kNoConfig);
  // Clearing again finds nothing to delete and still succeeds.
  EXPECT_EQ(box.error_of("clear_agent_config", agent_args("claude")), "");
}

TEST_F(AgentConfig, ClaudeModelFallsBackToTheRootModel) {
  test::write_file(settings, R"({"model": "root-m", "env": {"ANTHROPIC_MODEL": 5}})");
  EXPECT_EQ(configs(box)["claude"], (nlohmann::json{{"api_key", nullptr}, {"base_url", nullptr}, {"model", "root-m"}}));
}

TEST_F(AgentConfig, CodexOnAFreshComputer) {
  ASSERT_EQ(box.error_of("apply_agent_config", apply_args("codex", "sk-2", "gpt-5")), "");
  const std::string fresh =
      "model_provider = \"kovrin\"\n"
      "model = \"gpt-5\"\n"
      "sandbox_mode = \"workspace-write\"\n"
      "\n"
      "[model_providers.kovrin]\n"
      "name = \"kovrin\"\n"
      "base_url = \"https://relay.example.com/v1\"\n"
      "wire_api = \"responses\"\n"
      "env_key = \"OPENAI_KOVRIN_API_KEY\"\n"
      "\n"
      "[sandbox_workspace_write]\n"
      "network_access = true\n";
  EXPECT_EQ(test::read_file(codex_config), fresh);
  EXPECT_EQ(test::read_file(codex_env), "OPENAI_KOVRIN_API_KEY = sk-2\n");
  EXPECT_EQ(box.user_variable("OPENAI_KOVRIN_API_KEY"), "sk-2");
  EXPECT_EQ(configs(box)["codex"],
            (nlohmann::json{{"api_key", "sk-2"}, {"base_url", std::string(kRelay) + "/v1"}, {"model", "gpt-5"}}));

  // A second apply rewrites the same lines in their places.
  ASSERT_EQ(box.error_of("apply_agent_config", apply_args("codex", "sk-3", "o\\3")), "");
  std::string again = fresh;
  again.replace(again.find("gpt-5"), 5, "o\\\\3");
  EXPECT_EQ(test::read_file(codex_config), again);
  EXPECT_EQ(test::read_file(codex_env), "OPENAI_KOVRIN_API_KEY = sk-3\n");

  ASSERT_EQ(box.error_of("clear_agent_config", agent_args("codex")), "");
  // The provider goes whole: Codex refuses one without a name.
  EXPECT_EQ(test::read_file(codex_config),
            "sandbox_mode = \"workspace-write\"\n\n[sandbox_workspace_write]\nnetwork_access = true\n");
  EXPECT_EQ(test::read_file(codex_env), "");
  EXPECT_EQ(box.user_variable("OPENAI_KOVRIN_API_KEY"), std::nullopt);
  EXPECT_EQ(configs(box)["codex"], kNoConfig);
}

TEST_F(AgentConfig, CodexKeepsTheUsersLines) {
  struct Case {
    const char* name;
    std::string config_before;
    std::string config_after;
  };
  const std::string provider =
      "[model_providers.kovrin]\n"
      "name = \"kovrin\"\n"
      "base_url = \"https://relay.example.com/v1\"\n"
      "wire_api = \"responses\"\n"
      "env_key = \"OPENAI_KOVRIN_API_KEY\"\n";
  const std::string root = "model_provider = \"kovrin\"\nmodel = \"m\"\nsandbox_mode = \"workspace-write\"\n";
  const Case cases[] = {
      {"bom, crlf, comments, duplicates; [[x]] and a table keep their own model",
       kBom + "# top\r\n\r\nmodel = \"x\"\r\napproval = \"never\"\r\nmodel_provider = \"a\"\r\nmodel = \"x2\"\r\n"
              "[[x]]\r\nmodel = \"y\"\r\n[profiles.p]\r\nmodel = \"keep\"\r\n",
       kBom + "# top\n" + root + "\napproval = \"never\"\n[[x]]\nmodel = \"y\"\n[profiles.p]\nmodel = \"keep\"\n\n" +
           provider + "\n[sandbox_workspace_write]\nnetwork_access = true\n"},
      {"a model first line after a bom is replaced, not duplicated",
       kBom + "model = \"x\"\n\n[projects.a]\ntrust = 1\n",
       kBom + root + "\n[projects.a]\ntrust = 1\n\n" + provider +
           "\n[sandbox_workspace_write]\nnetwork_access = true\n"},
      {"existing tables keep their places",
       "[model_providers.kovrin]\nname = \"old\"\n\n[sandbox_workspace_write]\nnetwork_access = false\n",
       root + "\n" + provider + "\n[sandbox_workspace_write]\nnetwork_access = true\n"},
      {"sandbox table goes right after the provider's",
       "[model_providers.kovrin]\nname = \"old\"\n[tools]\nweb = true\n",
       root + "\n" + provider + "\n[sandbox_workspace_write]\nnetwork_access = true\n\n[tools]\nweb = true\n"},
      {"comments only", "# a\n\n# b\n\n",
       "# a\n\n# b\n" + root + "\n" + provider + "\n[sandbox_workspace_write]\nnetwork_access = true\n"},
  };
  for (const auto& c : cases) {
    test::ConfigSandbox box;
    const fs::path config = box.home() / ".codex" / "config.toml";
    test::write_file(config, c.config_before);
    ASSERT_EQ(box.error_of("apply_agent_config", apply_args("codex", "k", "m")), "") << c.name;
    EXPECT_EQ(test::read_file(config), c.config_after) << c.name;
    EXPECT_EQ(configs(box)["codex"]["model"], "m") << c.name;
    // One backup for the whole call, holding the file from before it.
    const auto backups = box.names_with_prefix(config.parent_path(), "config.toml.bak.");
    ASSERT_EQ(backups.size(), 1u) << c.name;
    EXPECT_EQ(test::read_file(config.parent_path() / backups[0]), c.config_before) << c.name;
  }
}

// A comment in another encoding (GBK, as written on a Chinese Windows) stays byte for byte and
// hides none of the settings around it.
TEST_F(AgentConfig, CodexReadsPastLinesThatAreNotUtf8) {
  const std::string gbk_comment = "# \xD6\xD0\xCE\xC4\xD7\xA2\xCA\xCD";  // "中文注释" in GBK
  test::write_file(codex_config, gbk_comment + "\nmodel = \"old\"\n\n[model_providers.kovrin]\n" + gbk_comment +
                                     "\nbase_url = \"https://old/v1\"\n");
  test::write_file(codex_env, gbk_comment + "\nOPENAI_KOVRIN_API_KEY = sk-old\n");
  EXPECT_EQ(configs(box)["codex"],
            (nlohmann::json{{"api_key", "sk-old"}, {"base_url", "https://old/v1"}, {"model", "old"}}));

  ASSERT_EQ(box.error_of("apply_agent_config", apply_args("codex", "sk-new", "m")), "");
  const std::string config = test::read_file(codex_config);
  EXPECT_TRUE(config.starts_with(gbk_comment + "\nmodel_provider = \"kovrin\"\n")) << config;
  EXPECT_NE(config.find("[model_providers.kovrin]\n" + gbk_comment + "\nbase_url = \"https://relay.example.com/v1\"\n"),
            std::string::npos)
      << config;
  EXPECT_EQ(test::read_file(codex_env), gbk_comment + "\nOPENAI_KOVRIN_API_KEY = sk-new\n");
  EXPECT_EQ(configs(box)["codex"],
            (nlohmann::json{{"api_key", "sk-new"}, {"base_url", std::string(kRelay) + "/v1"}, {"model", "m"}}));
}

TEST_F(AgentConfig, CodexEnvFile) {
  const std::string before =
      "A=1\r\nOPENAI_KOVRIN_API_KEY='old'\nB=2\nOPENAI_KOVRIN_API_KEY=dup\n# OPENAI_KOVRIN_API_KEY=c\nexport "
      "OPENAI_KOVRIN_API_KEY=e\n";
  test::write_file(codex_env, before);
  EXPECT_EQ(configs(box)["codex"]["api_key"], "old");
  ASSERT_EQ(box.error_of("apply_agent_config", apply_args("codex", "sk-9", "m")), "");
  EXPECT_EQ(test::read_file(codex_env),
            "A=1\nOPENAI_KOVRIN_API_KEY = sk-9\nB=2\n# OPENAI_KOVRIN_API_KEY=c\nexport OPENAI_KOVRIN_API_KEY=e\n");
  const auto backups = box.names_with_prefix(codex_env.parent_path(), ".env.bak.");
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(test::read_file(codex_env.parent_path() / backups[0]), before);

  ASSERT_EQ(box.error_of("clear_agent_config", agent_args("codex")), "");
  EXPECT_EQ(test::read_file(codex_env), "A=1\nB=2\n# OPENAI_KOVRIN_API_KEY=c\nexport OPENAI_KOVRIN_API_KEY=e\n");
  EXPECT_EQ(configs(box)["codex"]["api_key"], nullptr);
}

TEST_F(AgentConfig, OpenCodeApplyAndClear) {
  test::write_file(opencode, R"({"x": 1, "model": "old", "provider": {"openai": {"options": {"timeout": 5}}}})");
  const auto variables_before = box.user_variables();
  ASSERT_EQ(box.error_of("apply_agent_config", apply_args("opencode", "sk-o", "gpt-5")), "");
  EXPECT_EQ(nlohmann::json::parse(test::read_file(opencode)),
            nlohmann::json::parse(R"({"x": 1, "model": "openai/gpt-5", "provider": {"openai": {"options":
              {"timeout": 5, "apiKey": "sk-o", "baseURL": "https://relay.example.com"},
              "models": {"gpt-5": {"name": "gpt-5"}}}}})"));
  ASSERT_EQ(box.error_of("apply_agent_config", apply_args("opencode", "sk-o", "a/b")), "");
  EXPECT_EQ(nlohmann::json::parse(test::read_file(opencode))["model"], "openai/a/b");
  EXPECT_EQ(box.user_variables(), variables_before);  // no user variable for OpenCode

  ASSERT_EQ(box.error_of("clear_agent_config", agent_args("opencode")), "");
  EXPECT_EQ(
      test::read_file(opencode),
      "{\n  \"provider\": {\n    \"openai\": {\n      \"models\": {},\n      \"options\": {\n        \"timeout\": "
      "5\n      }\n    }\n  },\n  \"x\": 1\n}");
}

// OpenCode sends nothing for a model outside its own list unless the provider declares it: the
// relay's model gets an entry of its own, which goes again with it, while the user's own
// entries stay whatever they hold.
TEST_F(AgentConfig, OpenCodeDeclaresTheRelaysModel) {
  using Json = nlohmann::json;
  const Json ours = {{"name", "relay-only-test-1"}};
  const Json mine = {{"name", "Mine"}, {"limit", {{"context", 8}}}};
  struct Case {
    const char* name;
    Json models_before;  // provider.openai.models; null: none
    std::string model;
    Json models_applied;
    Json models_cleared;
  };
  const Case cases[] = {
      {"a model no catalogue holds", nullptr, "relay-only-test-1", {{"relay-only-test-1", ours}}, Json::object()},
      {"the user's own entry of that id",
       {{"relay-only-test-1", mine}},
       "relay-only-test-1",
       {{"relay-only-test-1", mine}},
       {{"relay-only-test-1", mine}}},
      {"a model that names a provider",
       {{"x", mine}},
       "anthropic/claude-x",
       {{"x", mine}, {"anthropic/claude-x", {{"name", "anthropic/claude-x"}}}},
       {{"x", mine}}},
      {"written with the prefix", nullptr, "openai/relay-only-test-1", {{"relay-only-test-1", ours}}, Json::object()},
      {"models that are no object", "mine", "relay-only-test-1", "mine", "mine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ConfigSandbox box;
    const fs::path file = box.home() / ".config" / "opencode" / "opencode.json";
    Json before = {{"provider", {{"openai", {{"options", {{"timeout", 5}}}}}}}};
    if (!c.models_before.is_null()) before["provider"]["openai"]["models"] = c.models_before;
    test::write_file(file, before.dump());
    ASSERT_EQ(box.error_of("apply_agent_config", apply_args("opencode", "k", c.model)), "");
    EXPECT_EQ(Json::parse(test::read_file(file))["provider"]["openai"]["models"], c.models_applied);
    ASSERT_EQ(box.error_of("clear_agent_config", agent_args("opencode")), "");
    EXPECT_EQ(Json::parse(test::read_file(file))["provider"]["openai"]["models"], c.models_cleared);
  }

  // A later apply with another model takes the earlier one's entry away while it is still ours.
  test::ConfigSandbox box;
  const fs::path file = box.home() / ".config" / "opencode" / "opencode.json";
  ASSERT_EQ(box.error_of("apply_agent_config", apply_args("opencode", "k", "relay-only-test-1")), "");
  ASSERT_EQ(box.error_of("apply_agent_config", apply_args("opencode", "k", "relay-only-test-2")), "");
  EXPECT_EQ(Json::parse(test::read_file(file))["provider"]["openai"]["models"],
            (Json{{"relay-only-test-2", {{"name", "relay-only-test-2"}}}}));
  Json edited = Json::parse(test::read_file(file));
  edited["provider"]["openai"]["models"]["relay-only-test-2"]["limit"] = {{"context", 8}};
  test::write_file(file, edited.dump());
  ASSERT_EQ(box.error_of("apply_agent_config", apply_args("opencode", "k", "relay-only-test-1")), "");
  EXPECT_EQ(Json::parse(test::read_file(file))["provider"]["openai"]["models"],
            (Json{{"relay-only-test-1", ours},
                  {"relay-only-test-2", edited["provider"]["openai"]["models"]["relay-only-test-2"]}}));
}

TEST_F(AgentConfig, ClearingWithoutFilesSucceeds) {
  for (const char* agent : {"claude", "codex", "opencode"}) {
    EXPECT_EQ(box.error_of("clear_agent_config", agent_args(agent)), "") << agent;
  }
  EXPECT_FALSE(fs::exists(settings));
  EXPECT_FALSE(fs::exists(codex_config));
  EXPECT_FALSE(fs::exists(codex_env));
  EXPECT_FALSE(fs::exists(opencode));
}

TEST_F(AgentConfig, RefusalsTouchNothing) {
  struct Case {
    const char* command;
    std::string args;
    std::string error;
  };
  const std::string bad_key = "API Key 不能包含换行或控制字符";
  const std::string bad_model = "模型名称不能包含换行或控制字符";
  const Case cases[] = {
      {"apply_agent_config", apply_args("Claude", "k", "m"), "不支持的 agent: Claude"},
      {"apply_agent_config", apply_args(" claude", "k", "m"), "不支持的 agent:  claude"},
      {"apply_agent_config", apply_args("", "k", "m"), "不支持的 agent: "},
      {"apply_agent_config", apply_args("codex", "sk-secret\nOTHER=1", "m"), bad_key},
      {"apply_agent_config", apply_args("claude", "sk-secret\r", "m"), bad_key},
      {"apply_agent_config", apply_args("opencode", "sk\tsecret", "m"), bad_key},
      {"apply_agent_config", apply_args("codex", std::string("sk\0x", 4), "m"), bad_key},
      {"apply_agent_config", apply_args("codex", "sk\x7F", "m"), bad_key},
      {"apply_agent_config", apply_args("claude", "sk\u0085", "m"), bad_key},
      {"apply_agent_config", apply_args("codex", "k", "m\"\n[x]"), bad_model},
      {"apply_agent_config", apply_args("claude", "k", "m\u2028ok"), ""},  // a line separator is no control character
      {"clear_agent_config", agent_args("Codex"), "不支持的 agent: Codex"},
  };
  for (const auto& c : cases) {
    test::ConfigSandbox box;
    test::write_file(box.home() / ".claude" / "settings.json", R"({"env": {"ANTHROPIC_AUTH_TOKEN": "old"}})");
    test::write_file(box.home() / ".codex" / "config.toml", "model = \"old\"\n");
    test::write_file(box.home() / ".codex" / ".env", "OPENAI_KOVRIN_API_KEY = old\n");
    box.set_user_variable("OPENAI_KOVRIN_API_KEY", "old");
    const auto before = box.snapshot();
    EXPECT_EQ(box.error_of(c.command, c.args), c.error) << c.args;
    if (!c.error.empty()) {
      EXPECT_EQ(box.snapshot(), before) << c.args;
    }
  }
}

// A file the JSON reader cannot take whole is never rewritten, by apply or by clear.
TEST_F(AgentConfig, UnreadableJsonIsRefusedUntouched) {
  struct Case {
    const char* name;
    std::string content;
    std::string error_start;
  };
  const Case cases[] = {
      {"too deep", "{\"env\": " + std::string(5000, '[') + std::string(5000, ']') + "}",
       "解析 JSON 失败: nesting deeper than 128 levels"},
      // The reader would stop at the NUL, and the rest of the file would be lost.
      {"a NUL after the value", std::string("{\"theme\": \"dark\"}\0{\"lost\": 1}", 29),
       "解析 JSON 失败: NUL byte at line 1, column 18"},
  };
  for (const auto& c : cases) {
    for (const char* agent : {"claude", "opencode"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + agent);
      test::ConfigSandbox box;
      const fs::path file = std::string(agent) == "claude" ? box.home() / ".claude" / "settings.json"
                                                           : box.home() / ".config" / "opencode" / "opencode.json";
      test::write_file(file, c.content);
      const auto before = box.snapshot();
      EXPECT_TRUE(box.error_of("apply_agent_config", apply_args(agent, "k", "m")).starts_with(c.error_start));
      EXPECT_TRUE(box.error_of("clear_agent_config", agent_args(agent)).starts_with(c.error_start));
      EXPECT_EQ(box.snapshot(), before);
    }
  }
}

}  // namespace
