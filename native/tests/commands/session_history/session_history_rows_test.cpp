#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/session_history/session_fixtures.hpp"
#include "platform/path_text.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

TEST(SessionHistoryRows, ListThenDeleteThroughTheCommands) {
  test::TempDir dir;
  auto env = test::sandbox_env(dir.path());
  const fs::path log = dir / "home" / ".claude" / "projects" / "-p" / "k1.jsonl";
  test::write_log(log, test::claude_meta("k1", "/p/一"), 1'700'000'000);
  const std::string shown = nlohmann::json(platform::path_text(log)).dump();  // quoted and escaped

  auto r = test::invoke_script(env,
                               "list_session_history {\"provider\":\"Claude\"}\n"
                               "delete_session_history {\"provider\":\"claude\",\"sessionId\":\"k1\",\"jsonlPath\":" +
                                   shown +
                                   "}\n"
                                   "list_session_history {\"provider\":\"claude\"}\n"
                                   "delete_session_history {\"provider\":\"claude\",\"sessionId\":\"k1\"}\n");
  ASSERT_EQ(r.lines.size(), 4u) << r.err;
  const std::string first = r.lines[0];
  // Members in their fixed order; the creation time depends on the file system.
  const std::string head =
      "ok [{\"provider\":\"claude\",\"session_id\":\"k1\",\"project_path\":\"/p/一\",\"project_name\":"
      "\"一\",\"title\":\"Untitled Claude Session\",\"jsonl_path\":" +
      shown + ",\"created_at\":";
  EXPECT_TRUE(first.starts_with(head)) << first;
  EXPECT_TRUE(first.ends_with(",\"updated_at\":1700000000000}]")) << first;
  EXPECT_EQ(r.lines[1], "ok null");
  EXPECT_EQ(r.lines[2], "ok []");
  EXPECT_EQ(r.lines[3],
            "err \"invalid args `jsonlPath` for command `delete_session_history`: command delete_session_history "
            "missing required key jsonlPath\"");
}

// Without a home folder the listing and the deletion say so before they look at the
// provider; the pin commands look at the provider first.
TEST(SessionHistoryRows, NoHomeFolder) {
  test::TempDir dir;
  auto env = test::sandbox_env(dir.path());
  // Empty: the folders cannot be found.
  env.set(test::kHomeVariable, "");
  env.set(test::kRoamingVariable, "");
  auto r = test::invoke_script(
      env,
      "list_session_history {\"provider\":\"gemini\"}\n"
      "delete_session_history {\"provider\":\"gemini\",\"sessionId\":\"s\",\"jsonlPath\":\"x\"}\n"
      "list_pinned_session_projects {\"provider\":\"gemini\"}\n"
      "list_pinned_session_projects {\"provider\":\"codex\"}\n"
      "set_session_project_pinned {\"provider\":\"codex\",\"projectPath\":\"p\",\"pinned\":true}\n");
  const std::vector<std::string> expected = {
      "err \"无法定位用户主目录\"",   "err \"无法定位用户主目录\"",   "err \"不支持的会话类型: gemini\"",
      "err \"无法定位用户配置目录\"", "err \"无法定位用户配置目录\"",
  };
  EXPECT_EQ(r.lines, expected) << r.err;
}

}  // namespace
