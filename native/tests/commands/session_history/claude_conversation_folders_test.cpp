// Claude Code's own folder beside each conversation's log (projects/<project>/<id>/, holding its
// subagents' logs and tool results): no entry of its own, and gone with the conversation.
#include <gtest/gtest.h>

#include "commands/session_history/session_delete.hpp"
#include "commands/session_history/session_fixtures.hpp"
#include "commands/session_history/session_listing.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "support/platform_fixtures.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

constexpr const char* kId = "0b5d7a9e-1111-4222-8333-944455556666";

class ClaudeConversationFolders : public ::testing::Test {
 protected:
  ClaudeConversationFolders() {
    test::write_log(log, test::claude_meta(kId, "/p"), 1'700'000'000);
    // A subagent's log carries its parent's session id and folder.
    test::write_log(folder / "subagents" / "agent-a1b2.jsonl", test::claude_meta(kId, "/p"), 1'700'000'100);
    test::write_file(folder / "tool-results" / "r1.txt", "output");
  }

  std::vector<std::string> listed_paths() {
    auto listed = session_history::list_sessions_in(home, "claude");
    EXPECT_TRUE(listed) << listed.error();
    std::vector<std::string> paths;
    for (const auto& item : listed.value_or(std::vector<session_history::SessionHistoryItem>{})) {
      paths.push_back(item.jsonl_path);
    }
    return paths;
  }

  std::expected<void, std::string> remove(const fs::path& path) {
    return session_history::delete_session_in(home, "claude", kId, platform::path_text(path));
  }

  test::TempDir dir;
  fs::path home = dir / "home";
  fs::path project = home / ".claude" / "projects" / "-p";
  fs::path log = project / (std::string(kId) + ".jsonl");
  fs::path folder = project / kId;
};

TEST_F(ClaudeConversationFolders, OneEntryPerConversation) {
  // A log straight in the log root belongs to no project folder.
  test::write_log(home / ".claude" / "projects" / "stray.jsonl", test::claude_meta("s", "/p"), 1'700'000'000);
  EXPECT_EQ(listed_paths(), std::vector<std::string>{platform::path_text(log)});
}

TEST_F(ClaudeConversationFolders, DeletingTheConversationTakesItsFolder) {
  ASSERT_TRUE(remove(log));
  EXPECT_FALSE(fs::exists(log));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(project));
  EXPECT_EQ(listed_paths(), std::vector<std::string>{});
}

TEST_F(ClaudeConversationFolders, OnlyARealFolderInTheLogsOwnProjectFolderGoes) {
  if (auto why = test::no_symlinks_reason()) GTEST_SKIP() << *why;
  fs::remove_all(folder);
  const fs::path elsewhere = dir / "elsewhere";
  test::write_file(elsewhere / "keep.txt", "mine");
  test::make_symlink(elsewhere, folder);
  ASSERT_TRUE(remove(log));
  EXPECT_FALSE(fs::exists(log));
  EXPECT_TRUE(fs::is_symlink(folder));
  EXPECT_EQ(test::read_file(elsewhere / "keep.txt"), "mine");

  // A log deeper down than a project folder takes no folder with it.
  const fs::path deeper = project / "nested" / (std::string(kId) + ".jsonl");
  test::write_log(deeper, test::claude_meta(kId, "/p"), 1'700'000'000);
  test::write_file(project / "nested" / kId / "keep.txt", "mine");
  ASSERT_TRUE(remove(deeper));
  EXPECT_TRUE(fs::exists(project / "nested" / kId / "keep.txt"));
}

TEST_F(ClaudeConversationFolders, LinksInsideTheFolderAreNotFollowed) {
  if (auto why = test::no_symlinks_reason()) GTEST_SKIP() << *why;
  const fs::path elsewhere = dir / "elsewhere";
  test::write_file(elsewhere / "keep.txt", "mine");
  test::make_symlink(elsewhere, folder / "subagents" / "linked");
  ASSERT_TRUE(remove(log));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(test::read_file(elsewhere / "keep.txt"), "mine");
}

// CODEX_HOME and CLAUDE_CONFIG_DIR move each agent's whole folder, its conversations included.
TEST(AgentFolderVariables, ListAndDeleteWhereTheAgentsKeepTheirLogs) {
  test::TempDir dir;
  const fs::path home = dir / "home";
  const fs::path codex_log = dir / "codex-home" / "sessions" / "2026" / "01" / "02" / "rollout-c1.jsonl";
  const fs::path claude_log = dir / "claude-dir" / "projects" / "-p" / "k1.jsonl";
  test::write_log(codex_log, test::codex_meta("c1", "/p"), 1'700'000'000);
  test::write_log(claude_log, test::claude_meta("k1", "/p"), 1'700'000'000);
  test::write_file(dir / "claude-dir" / "history.jsonl", R"({"sessionId": "k1", "display": "from the index"})");
  test::write_log(home / ".codex" / "sessions" / "other.jsonl", test::codex_meta("c0", "/p"), 1'700'000'000);
  platform::env_store::set("CODEX_HOME", platform::path_text(dir / "codex-home"));
  platform::env_store::set("CLAUDE_CONFIG_DIR", platform::path_text(dir / "claude-dir"));
  auto codex = session_history::list_sessions_in(home, "codex");
  auto claude = session_history::list_sessions_in(home, "claude");
  const auto deleted = session_history::delete_session_in(home, "claude", "k1", platform::path_text(claude_log));
  platform::env_store::remove("CODEX_HOME");
  platform::env_store::remove("CLAUDE_CONFIG_DIR");

  ASSERT_TRUE(codex && claude);
  ASSERT_EQ(codex->size(), 1u);
  EXPECT_EQ(codex->front().jsonl_path, platform::path_text(codex_log));
  ASSERT_EQ(claude->size(), 1u);
  EXPECT_EQ(claude->front().title, "from the index");
  EXPECT_TRUE(deleted) << deleted.error();
  EXPECT_FALSE(fs::exists(claude_log));
}

}  // namespace
