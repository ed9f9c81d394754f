#include <gtest/gtest.h>

#include <functional>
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
  for (const char* name :
       {"ANTHROPIC_AUTH_TOKEN", "ANTHROPIC_MODEL", "ANTHROPIC_BASE_URL", "API_TIMEOUT_MS", "OPENAI_KOVRIN_API_KEY"}) {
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

// A "reg" that refuses its call number `from` (counting from 1) and, when `and_after`, every
// later one; the others go to the reg stand-in.
void refuse_reg_call(test::ConfigSandbox& box, int from, bool and_after = false) {
  const std::string count = (box.bin() / "reg-calls").string();
  test::write_script(box.bin() / "reg", "n=$(cat '" + count + "' 2>/dev/null || echo 0)\nn=$((n+1))\necho $n > '" +
                                            count + "'\nif [ $n -" + (and_after ? "ge" : "eq") + " " +
                                            std::to_string(from) + " ]; then echo denied >&2; exit 1; fi\nexec '" +
                                            test::standin("reg").string() + "' \"$@\"\n");
}

// Turns `file` into a link to a file in a folder that cannot be (a file stands in its place), so
// writing it fails, for root too; reading it finds no file.
void make_unwritable(test::ConfigSandbox& box, const fs::path& file) {
  fs::remove(file);
  test::write_file(box.home() / "not-a-folder", "");
  fs::create_symlink(box.home() / "not-a-folder" / file.filename(), file);
}

// The files of the sandbox without the backups and the fake's call count, and the user
// variables by name (a value put back after its deletion comes last in the store).
std::map<std::string, std::string> settings_of(test::ConfigSandbox& box) {
  auto files = without_backups(box.snapshot());
  files.erase("bin/reg-calls");
  auto& variables = files["(user variables)"];
  if (!variables.empty()) variables = nlohmann::json::parse(variables).dump();
  return files;
}

TEST(UserVariables, AFailurePartWayPutsBackWhatWasChanged) {
  struct Case {
    const char* name;
    std::string command;
    std::string args;
    std::function<void(test::ConfigSandbox&)> fault;
    std::string error;
  };
  const Case cases[] = {
      {"claude apply: the third variable", "apply_agent_config", apply_args("claude"),
       [](test::ConfigSandbox& box) { refuse_reg_call(box, 3); }, "设置环境变量 ANTHROPIC_BASE_URL 失败: denied"},
      {"claude clear: the second variable", "clear_agent_config", agent_args("claude"),
       [](test::ConfigSandbox& box) { refuse_reg_call(box, 2); }, "删除环境变量 ANTHROPIC_MODEL 失败: denied"},
      {"codex apply: .env after config.toml", "apply_agent_config", apply_args("codex"),
       [](test::ConfigSandbox& box) { make_unwritable(box, box.home() / ".codex" / ".env"); },
       "写入文件失败: Not a directory (os error 20)"},
      {"claude apply: settings.json after the variables", "apply_agent_config", apply_args("claude"),
       [](test::ConfigSandbox& box) { make_unwritable(box, box.home() / ".claude" / "settings.json"); },
       "写入配置文件失败: Not a directory (os error 20)"},
  };
  for (const auto& c : cases) {
    test::ConfigSandbox box;
    configure(box);
    c.fault(box);
    const auto before = settings_of(box);
    EXPECT_EQ(box.error_of(c.command, c.args), c.error) << c.name;
    EXPECT_EQ(settings_of(box), before) << c.name;
  }
}

TEST(UserVariables, WhatCannotBePutBackIsNamed) {
  test::ConfigSandbox box;
  configure(box);
  refuse_reg_call(box, 3, true);
  EXPECT_EQ(box.error_of("apply_agent_config", apply_args("claude")),
            "设置环境变量 ANTHROPIC_BASE_URL 失败: denied；以下改动未能还原: "
            "环境变量 ANTHROPIC_MODEL (设置环境变量 ANTHROPIC_MODEL 失败: denied)；"
            "环境变量 ANTHROPIC_AUTH_TOKEN (设置环境变量 ANTHROPIC_AUTH_TOKEN 失败: denied)");
  EXPECT_EQ(box.user_variable("ANTHROPIC_AUTH_TOKEN"), "sk-new");
  EXPECT_EQ(box.user_variable("ANTHROPIC_MODEL"), "m");
  EXPECT_EQ(box.user_variable("ANTHROPIC_BASE_URL"), "old");
}

TEST(UserVariables, DeletingWhatIsNotThereNeedsNoReg) {
  test::ConfigSandbox box;
  test::write_script(box.bin() / "reg", kBrokenReg[0].fake_reg);
  EXPECT_EQ(box.error_of("clear_agent_config", agent_args("claude")), "");
  EXPECT_EQ(box.error_of("clear_agent_config", agent_args("codex")), "");
}

// Two clears at once (two instances of the application): the other one deletes the variable
// between this one's look at the registry and its "reg delete", which then fails as reg does
// for a value that is not there. The variable is gone, as asked: the clear succeeds, and puts
// back none of the variables it had already deleted.
TEST(UserVariables, AVariableDeletedMeanwhileByAnotherClearCountsAsDeleted) {
  struct Case {
    const char* agent;
    const char* raced;  // the variable the other clear deletes first
  };
  const Case cases[] = {
      {"claude", "ANTHROPIC_MODEL"}, {"claude", "API_TIMEOUT_MS"}, {"codex", "OPENAI_KOVRIN_API_KEY"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.agent) + ", " + c.raced);
    test::ConfigSandbox box;
    configure(box);
    // The first "reg delete" of the variable lets the other clear delete it first.
    const std::string reg = test::standin("reg").string();
    const std::string raced_once = (box.bin() / "raced").string();
    std::string script = R"(if [ "$1" = delete ] && [ "$4" = RACED ] && [ ! -e 'ONCE' ]; then
  : > 'ONCE'
  'REG' "$@" >/dev/null 2>&1
fi
exec 'REG' "$@"
)";
    const std::pair<std::string_view, std::string> values[] = {{"RACED", c.raced}, {"ONCE", raced_once}, {"REG", reg}};
    for (const auto& [placeholder, value] : values) {
      for (std::size_t at = script.find(placeholder); at != std::string::npos;
           at = script.find(placeholder, at + value.size())) {
        script.replace(at, placeholder.size(), value);
      }
    }
    test::write_script(box.bin() / "reg", script);
    EXPECT_EQ(box.error_of("clear_agent_config", agent_args(c.agent)), "");
    ASSERT_TRUE(fs::exists(raced_once)) << "the other clear did not run";
    const std::string agent = c.agent;
    for (const char* name : {"ANTHROPIC_AUTH_TOKEN", "ANTHROPIC_MODEL", "ANTHROPIC_BASE_URL", "API_TIMEOUT_MS"}) {
      EXPECT_EQ(box.user_variable(name), agent == "claude" ? std::nullopt : std::optional<std::string>("old")) << name;
    }
    EXPECT_EQ(box.user_variable("OPENAI_KOVRIN_API_KEY"),
              agent == "codex" ? std::nullopt : std::optional<std::string>("old"));
  }
}

TEST(UserVariables, BackupsHoldTheApplicationsOwnValuesFiveKept) {
  test::ConfigSandbox box;
  box.env.set("ANTHROPIC_MODEL", "model-of-the-app");
  box.env.remove("ANTHROPIC_AUTH_TOKEN");
  box.set_user_variable("ANTHROPIC_MODEL", "in-the-registry");
  const fs::path folder = box.home() / ".kovrin-agent" / "backups" / "env";
  for (int s = 1; s <= 6; ++s)
    test::write_file(folder / ("ANTHROPIC_MODEL.2025010509300" + std::to_string(s) + ".bak"), "x");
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
  EXPECT_EQ(fs::status(folder / token_backups[0]).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(box.user_variable("ANTHROPIC_MODEL"), "m");
}

TEST(UserVariables, EmptyValuesAreStored) {
  test::ConfigSandbox box;
  ASSERT_EQ(box.error_of("apply_agent_config", R"({"agent":"codex","apiKey":"","model":""})"), "");
  EXPECT_EQ(box.user_variable("OPENAI_KOVRIN_API_KEY"), "");
  EXPECT_EQ(test::read_file(box.home() / ".codex" / ".env"), "OPENAI_KOVRIN_API_KEY = \n");
}

}  // namespace
