#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/config/config_sandbox.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

std::string apply_args(const std::string& agent) {
  return nlohmann::json{{"agent", agent}, {"apiKey", "sk-new"}, {"model", "m"}}.dump();
}
std::string agent_args(const std::string& agent) { return nlohmann::json{{"agent", agent}}.dump(); }

// The files of the sandbox without the backups, which a failed call may leave.
std::map<std::string, std::string> without_backups(std::map<std::string, std::string> files) {
  std::erase_if(files, [](const auto& file) { return file.first.find(".bak") != std::string::npos; });
  return files;
}

// A configured computer: files and user variables of both agents.
void configure(test::ConfigSandbox& box) {
  test::write_file(box.home() / ".claude" / "settings.json", R"({"env": {"ANTHROPIC_AUTH_TOKEN": "old"}})");
  test::write_file(box.home() / ".codex" / "config.toml", "model = \"old\"\n");
  test::write_file(box.home() / ".codex" / ".env", "OPENAI_KOVRIN_API_KEY = old\n");
  for (const char* name : {"ANTHROPIC_AUTH_TOKEN", "ANTHROPIC_MODEL", "ANTHROPIC_BASE_URL", "API_TIMEOUT_MS",
                           "OPENAI_KOVRIN_API_KEY"}) {
    box.set_user_variable(name, "old");
  }
}

struct RegCase {
  const char* name;
  std::string fake_reg;  // the script that stands where "reg" is found
  std::string reason;    // what the error texts quote
};

// "reg" that cannot be started (its interpreter does not exist), and "reg" that runs and fails.
const RegCase kBrokenReg[] = {
    {"cannot be started", "#!/nonexistent/interpreter\n", "No such file or directory (os error 2)"},
    {"refuses", "printf 'ERROR: Access is denied.\\r\\n' >&2\nexit 1\n", "ERROR: Access is denied."},
    {"fails on stdout", "echo '  denied  '\nexit 1\n", "denied"},
    {"fails silently", "exit 5\n", "exit code 5"},
};

TEST(UserVariables, BrokenRegFailsTheCallWithNothingHalfWritten) {
  struct Call {
    std::string command;
    std::string args;
    std::string error_start;
  };
  const Call calls[] = {
      {"apply_agent_config", apply_args("claude"), "设置环境变量 ANTHROPIC_AUTH_TOKEN 失败: "},
      {"apply_agent_config", apply_args("codex"), "设置环境变量 OPENAI_KOVRIN_API_KEY 失败: "},
      {"clear_agent_config", agent_args("claude"), "删除环境变量 ANTHROPIC_AUTH_TOKEN 失败: "},
      {"clear_agent_config", agent_args("codex"), "删除环境变量 OPENAI_KOVRIN_API_KEY 失败: "},
  };
  for (const auto& reg : kBrokenReg) {
    for (const auto& call : calls) {
      test::ConfigSandbox box;
      configure(box);
      test::write_script(box.bin() / "reg", reg.fake_reg);
      const auto before = without_backups(box.snapshot());
      EXPECT_EQ(box.error_of(call.command, call.args), call.error_start + reg.reason) << reg.name << ", " << call.args;
      EXPECT_EQ(without_backups(box.snapshot()), before) << reg.name << ", " << call.args;
    }
  }
}

TEST(UserVariables, DeletingWhatIsNotThereNeedsNoReg) {
  test::ConfigSandbox box;
  test::write_script(box.bin() / "reg", kBrokenReg[0].fake_reg);
  EXPECT_EQ(box.error_of("clear_agent_config", agent_args("claude")), "");
  EXPECT_EQ(box.error_of("clear_agent_config", agent_args("codex")), "");
}

TEST(UserVariables, BackupsHoldTheApplicationsOwnValuesFiveKept) {
  test::ConfigSandbox box;
  box.env.set("ANTHROPIC_MODEL", "model-of-the-app");
  box.env.remove("ANTHROPIC_AUTH_TOKEN");
  box.set_user_variable("ANTHROPIC_MODEL", "in-the-registry");
  const fs::path folder = box.home() / ".kovrin-agent" / "backups" / "env";
  for (int s = 1; s <= 6; ++s) test::write_file(folder / ("ANTHROPIC_MODEL.2025010509300" + std::to_string(s) + ".bak"), "x");
  test::write_file(folder / "ANTHROPIC_MODEL_X.20250105093001.bak", "another variable");

  ASSERT_EQ(box.error_of("apply_agent_config", apply_args("claude")), "");
  const auto model_backups = box.names_with_prefix(folder, "ANTHROPIC_MODEL.");
  ASSERT_EQ(model_backups.size(), 5u);
  EXPECT_EQ(model_backups.front(), "ANTHROPIC_MODEL.20250105093003.bak");
  EXPECT_EQ(test::read_file(folder / model_backups.back()), "ANTHROPIC_MODEL=model-of-the-app");
  EXPECT_TRUE(fs::exists(folder / "ANTHROPIC_MODEL_X.20250105093001.bak"));
  const auto token_backups = box.names_with_prefix(folder, "ANTHROPIC_AUTH_TOKEN.");
  ASSERT_EQ(token_backups.size(), 1u);
  EXPECT_EQ(test::read_file(folder / token_backups[0]), "ANTHROPIC_AUTH_TOKEN=");
  EXPECT_EQ(fs::status(folder / token_backups[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(box.user_variable("ANTHROPIC_MODEL"), "m");
}

TEST(UserVariables, EmptyValuesAreStored) {
  test::ConfigSandbox box;
  ASSERT_EQ(box.error_of("apply_agent_config", R"({"agent":"codex","apiKey":"","model":""})"), "");
  EXPECT_EQ(box.user_variable("OPENAI_KOVRIN_API_KEY"), "");
  EXPECT_EQ(test::read_file(box.home() / ".codex" / ".env"), "OPENAI_KOVRIN_API_KEY = \n");
}

}  // namespace
