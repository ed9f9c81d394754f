// The commands for a user whose folders are named with Chinese letters, a blank and brackets,
// as is common on a Chinese Windows: every path below such a folder reaches the system whole,
// also where it turns into text (answers, backups, the next call's arguments) and back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/config/config_sandbox.hpp"
#include "commands/session_history/session_delete.hpp"
#include "commands/session_history/session_fixtures.hpp"
#include "commands/session_history/session_listing.hpp"
#include "commands/skills/skill_install.hpp"
#include "platform/path_text.hpp"
#include "support/stored_zip.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using Json = nlohmann::json;

const fs::path kUserFolder = platform::path_from_text("张三 [测试]");

// The configuration commands through the harness, with the home and roaming folders below a
// folder named like a Chinese user's.
class ChineseProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home / ".config");
    box.env.set(test::kHomeVariable, platform::path_text(home));
    box.env.set(test::kRoamingVariable, platform::path_text(home / ".config"));
  }

  test::ConfigSandbox box;
  fs::path home = box.home() / kUserFolder;
};

TEST_F(ChineseProfile, ApplyClearAndApplyAgain) {
  struct Case {
    std::string agent;
    fs::path file;
    std::string backup_prefix;
  };
  const std::vector<Case> cases{
      {"claude", home / ".claude" / "settings.json", "settings.json.bak."},
      {"codex", home / ".codex" / "config.toml", "config.toml.bak."},
      {"opencode", home / ".config" / "opencode" / "opencode.json", "opencode.json.bak."},
  };
  for (const auto& c : cases) {
    const std::string apply = Json{{"agent", c.agent}, {"apiKey", "sk-测试"}, {"model", "模型"}}.dump();
    // Each call after the first backs up the file that the one before wrote.
    EXPECT_EQ(box.error_of("apply_agent_config", apply), "") << c.agent;
    EXPECT_EQ(box.error_of("clear_agent_config", Json{{"agent", c.agent}}.dump()), "") << c.agent;
    EXPECT_EQ(box.error_of("apply_agent_config", apply), "") << c.agent;
    EXPECT_TRUE(fs::exists(c.file)) << c.agent;
    EXPECT_FALSE(box.names_with_prefix(c.file.parent_path(), c.backup_prefix).empty()) << c.agent;
  }
  const fs::path env_backups = home / ".kovrin-agent" / "backups" / "env";
  EXPECT_FALSE(box.names_with_prefix(env_backups, "ANTHROPIC_AUTH_TOKEN.").empty());
  EXPECT_FALSE(box.names_with_prefix(env_backups, "OPENAI_KOVRIN_API_KEY.").empty());
  const Json configs = Json::parse(box.call("get_agent_configs").substr(3));
  EXPECT_EQ(configs["claude"]["model"], "模型");
  EXPECT_EQ(configs["codex"]["api_key"], "sk-测试");
}

TEST_F(ChineseProfile, MirrorsSetTwice) {
  for (const char* tool : {"npm", "pip", "uv"}) {
    for (const char* url : {"https://one.example.test/", "https://two.example.test/"}) {
      EXPECT_EQ(box.error_of("set_mirror", Json{{"tool", tool}, {"url", url}}.dump()), "") << tool;
    }
  }
  const Json mirrors = Json::parse(box.call("get_current_mirrors").substr(3));
  EXPECT_EQ(mirrors, (Json{{"npm", "https://two.example.test/"},
                           {"pip", "https://two.example.test/"},
                           {"uv", "https://two.example.test/"}}));
  EXPECT_EQ(box.names_with_prefix(home, ".npmrc.bak.").size(), 1u);
}

TEST(ChineseProjectFolder, SkillInstallsAndUpdatesThere) {
  test::TempDir dir;
  const fs::path project = dir.path() / kUserFolder / platform::path_from_text("项目 [2024] 新建");
  fs::create_directories(project);
  const std::string package =
      test::stored_zip({{"我的技能/SKILL.md", "# 技能"}, {"我的技能/参考 [1]/说明.md", "说明"}});
  const auto fetch = [&](const platform::HttpRequest&) -> std::expected<platform::HttpResponse, platform::HttpError> {
    return platform::HttpResponse{{200, "OK", {}, ""}, package};
  };
  skills::SkillInstallRequest request;
  request.project_path = platform::path_text(project);
  request.package_url = "http://127.0.0.1:9/skill.zip";
  request.install_dirs = std::vector<std::string>{".claude/skills", "技能 [共享]"};
  // The second install replaces the first one's files.
  for (int round = 0; round < 2; ++round) {
    auto result = skills::install_skill_package(request, fetch);
    ASSERT_TRUE(result) << result.error();
    const std::vector<fs::path> targets{project / ".claude" / "skills",
                                        project / platform::path_from_text("技能 [共享]")};
    ASSERT_EQ(result->install_dirs.size(), targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
      EXPECT_EQ(result->install_dirs[i], platform::path_text(targets[i]));
      const fs::path installed = platform::path_from_text(result->install_dirs[i]);
      EXPECT_EQ(test::read_file(installed / platform::path_from_text("我的技能/参考 [1]/说明.md")), "说明");
    }
  }
}

TEST(ChineseProfileSessionLog, ListedAndDeletedByItsOwnPathText) {
  test::TempDir dir;
  const fs::path home = dir.path() / kUserFolder;
  const std::string project = platform::path_text(home / platform::path_from_text("项目 [2024]"));
  const fs::path log = home / ".codex" / "sessions" / "2025" / platform::path_from_text("会话 [1].jsonl");
  const std::string quoted = Json(project).dump();
  test::write_log(log, test::codex_meta("c1", quoted.substr(1, quoted.size() - 2)), 1'700'000'000);

  auto items = session_history::list_sessions_in(home, "codex");
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ((*items)[0].jsonl_path, platform::path_text(log));
  EXPECT_EQ((*items)[0].project_path, project);
  // The page hands the listed text back to delete the log.
  auto deleted = session_history::delete_session_in(home, "codex", "c1", (*items)[0].jsonl_path);
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_FALSE(fs::exists(log));
}

}  // namespace
