#include <gtest/gtest.h>

#include "commands/config/agent_terminal_env.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using Pairs = config::EnvPairs;

// Points the application's home folder at a fresh folder for one test and puts it back after.
class AgentTerminalEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_home_ = platform::env_store::get(test::kHomeVariable);
    platform::env_store::set(test::kHomeVariable, platform::path_text(dir_.path()));
  }
  void TearDown() override {
    if (saved_home_) platform::env_store::set(test::kHomeVariable, *saved_home_);
    for (const auto& name : own_variables_) platform::env_store::remove(name);
  }
  // A variable of the application's own environment, removed after the test.
  void set_own(const std::string& name, const std::string& value) {
    platform::env_store::set(name, value);
    own_variables_.push_back(name);
  }
  void write_settings(const std::string& json) { test::write_file(dir_ / ".claude" / "settings.json", json); }
  void write_env_file(const std::string& text) { test::write_file(dir_ / ".codex" / ".env", text); }

 private:
  test::TempDir dir_;
  std::optional<std::string> saved_home_;
  std::vector<std::string> own_variables_;
};

TEST_F(AgentTerminalEnv, ClaudeTextValuesInOrder) {
  write_settings(R"({"model": "root", "env": {"API_TIMEOUT_MS": 3000000, "ANTHROPIC_MODEL": "m",
                     "ANTHROPIC_BASE_URL": "https://r", "ANTHROPIC_AUTH_TOKEN": "sk", "OTHER": "x"}})");
  EXPECT_EQ(config::agent_terminal_env("claude"),
            (Pairs{{"ANTHROPIC_AUTH_TOKEN", "sk"}, {"ANTHROPIC_MODEL", "m"}, {"ANTHROPIC_BASE_URL", "https://r"}}));
  // No fallback to the root model here.
  write_settings(R"({"model": "root", "env": {"ANTHROPIC_MODEL": 1, "API_TIMEOUT_MS": "3000000"}})");
  EXPECT_EQ(config::agent_terminal_env("claude"), (Pairs{{"API_TIMEOUT_MS", "3000000"}}));
}

TEST_F(AgentTerminalEnv, ValuesTheApplicationAlreadyHasAreLeftOut) {
  write_settings(
      R"({"env": {"ANTHROPIC_AUTH_TOKEN": "sk", "ANTHROPIC_BASE_URL": "https://r", "ANTHROPIC_MODEL": "m"}})");
  set_own("ANTHROPIC_BASE_URL", "https://r");
  set_own("ANTHROPIC_MODEL", "M");  // differs: stays
  EXPECT_EQ(config::agent_terminal_env("claude"), (Pairs{{"ANTHROPIC_AUTH_TOKEN", "sk"}, {"ANTHROPIC_MODEL", "m"}}));
}

TEST_F(AgentTerminalEnv, CodexKeyFromTheEnvFile) {
  struct Case {
    std::string env_file;
    Pairs pairs;
  };
  const Case cases[] = {
      {"OPENAI_KOVRIN_API_KEY = sk\n", {{"OPENAI_KOVRIN_API_KEY", "sk"}}},
      {"OPENAI_KOVRIN_API_KEY=\"sk\"\r\nOPENAI_KOVRIN_API_KEY=later\n", {{"OPENAI_KOVRIN_API_KEY", "sk"}}},
      {"OPENAI_KOVRIN_API_KEY='sk'", {{"OPENAI_KOVRIN_API_KEY", "sk"}}},
      {"OPENAI_KOVRIN_API_KEY=\n", {{"OPENAI_KOVRIN_API_KEY", ""}}},
      {"\xEF\xBB\xBFOPENAI_KOVRIN_API_KEY=sk\n", {{"OPENAI_KOVRIN_API_KEY", "sk"}}},
      {"# OPENAI_KOVRIN_API_KEY=sk\nexport OPENAI_KOVRIN_API_KEY=sk\n", {}},
      {"OPENAI_KOVRIN_API_KEY=sk\xFF\n", {}},
      // A line that is not UTF-8 costs only that line.
      {"NOTE=caf\xE9\nOPENAI_KOVRIN_API_KEY=sk\n", {{"OPENAI_KOVRIN_API_KEY", "sk"}}},
  };
  for (const auto& c : cases) {
    write_env_file(c.env_file);
    EXPECT_EQ(config::agent_terminal_env("codex"), c.pairs) << c.env_file;
  }
}

TEST_F(AgentTerminalEnv, OtherAgentsAndMissingFilesGiveNothing) {
  EXPECT_TRUE(config::agent_terminal_env("claude").empty());
  EXPECT_TRUE(config::agent_terminal_env("codex").empty());
  write_env_file("OPENAI_KOVRIN_API_KEY=sk\n");
  write_settings(R"({"env": {"ANTHROPIC_AUTH_TOKEN": "sk"}})");
  for (const char* agent : {"Codex", "opencode", "", " claude"}) {
    EXPECT_TRUE(config::agent_terminal_env(agent).empty()) << agent;
  }
}

// Claude Code sends ANTHROPIC_API_KEY beside the relay's token: no session the application
// starts may carry one while Claude Code points at the relay.
TEST_F(AgentTerminalEnv, TheUsersOwnAnthropicKeyIsWithheldWhileTheRelayIsApplied) {
  EXPECT_TRUE(config::withheld_session_variables().empty());
  write_settings(R"({"env": {"ANTHROPIC_API_KEY": "sk-ant-own"}})");
  EXPECT_TRUE(config::withheld_session_variables().empty());
  write_settings(R"({"env": {"ANTHROPIC_AUTH_TOKEN": "sk-relay"}})");
  EXPECT_EQ(config::withheld_session_variables(), std::vector<std::string_view>{"ANTHROPIC_API_KEY"});
}

}  // namespace
