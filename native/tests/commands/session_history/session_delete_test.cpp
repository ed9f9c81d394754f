#include "commands/session_history/session_delete.hpp"

#include <gtest/gtest.h>

#include <map>

#include "commands/session_history/session_fixtures.hpp"
#include "commands/session_history/session_listing.hpp"
#include "support/platform_fixtures.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

class SessionDelete : public ::testing::Test {
 protected:
  SessionDelete() {
    test::write_log(codex_log, test::codex_meta("c1", "/p"), 1'700'000'000);
    test::write_log(claude_log, test::claude_meta("k1", "/p"), 1'700'000'000);
    test::write_log(lookalike, test::codex_meta("c1", "/p"), 1'700'000'000);
    test::write_log(outside, test::codex_meta("c1", "/p"), 1'700'000'000);
    test::write_log(upper, test::codex_meta("c1", "/p"), 1'700'000'000);
    test::write_log(unparsable, "{\"no\":\"meta\"}\n", 1'700'000'000);
    if (!test::no_symlinks_reason()) test::make_symlink(outside, link);
  }

  // Every file below the temporary folder with its content (links as what they point to).
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      if (entry.is_symlink()) {
        found[entry.path().string()] = "-> " + fs::read_symlink(entry.path()).string();
      } else if (entry.is_regular_file()) {
        found[entry.path().string()] = test::read_file(entry.path());
      }
    }
    return found;
  }

  test::TempDir dir;
  fs::path home = dir / "home";
  fs::path codex_root = home / ".codex" / "sessions";
  fs::path codex_log = codex_root / "2026" / "a.jsonl";
  fs::path claude_log = home / ".claude" / "projects" / "-p" / "k1.jsonl";
  fs::path lookalike = home / ".codex" / "sessions-old" / "a.jsonl";
  fs::path outside = dir / "outside.jsonl";
  fs::path upper = codex_root / "b.JSONL";
  fs::path unparsable = codex_root / "c.jsonl";
  fs::path link = codex_root / "link.jsonl";  // to `outside`, where links can be made
};

TEST_F(SessionDelete, RefusalsLeaveEveryFileInPlace) {
  const std::string root = codex_root.string();
  const std::string nul_cut = codex_log.string() + std::string("\0.jsonl", 7);
  struct Case {
    std::string provider, session_id, path, error;
  };
  const std::vector<Case> cases = {
      {"gemini", "c1", codex_log.string(), "不支持的会话类型: gemini"},
      {"codex", "c1", upper.string(), "只允许删除 JSONL 会话文件"},
      {"codex", "c1", lookalike.string(), "会话文件不在当前 Agent 的会话目录中"},
      {"codex", "c1", root + "/../sessions-old/a.jsonl", "会话文件不在当前 Agent 的会话目录中"},
      {"codex", "c1", root + "/2026/../../../../outside.jsonl", "会话文件不在当前 Agent 的会话目录中"},
      {"codex", "k1", claude_log.string(), "会话文件不在当前 Agent 的会话目录中"},
      {"codex", "c1", root + "/missing.jsonl", "会话文件不存在 " + root + "/missing.jsonl: " + test::not_found_text()},
      {"codex", "c1", unparsable.string(), "无法解析会话文件，已取消删除"},
      // A NUL inside the path would cut it short at the system: it names no file.
      {"codex", "c1", nul_cut, "会话文件不存在 " + nul_cut + ": " + test::not_found_text()},
      {"codex", "c1 ", codex_log.string(), "会话文件与要删除的会话不匹配"},
      {"codex", "C1", codex_log.string(), "会话文件与要删除的会话不匹配"},
  };
  const auto before = files();
  for (const Case& c : cases) {
    auto outcome = session_history::delete_session_in(home, c.provider, c.session_id, c.path);
    ASSERT_FALSE(outcome) << c.path;
    EXPECT_EQ(outcome.error(), c.error) << c.path;
    EXPECT_EQ(files(), before) << c.path;
  }
}

TEST_F(SessionDelete, MissingLogRootIsReportedBeforeTheExtension) {
  const fs::path bare = dir / "bare";
  auto outcome = session_history::delete_session_in(bare, "claude", "k1", "x.txt");
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(),
            "无法定位会话目录 " + (bare / ".claude" / "projects").string() + ": " + test::folder_not_found_text());
}

TEST_F(SessionDelete, RefusesALinkToALogOutsideTheFolder) {
  if (auto why = test::no_symlinks_reason()) GTEST_SKIP() << *why;
  const auto before = files();
  auto outcome = session_history::delete_session_in(home, "codex", "c1", link.string());
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "会话文件不在当前 Agent 的会话目录中");
  EXPECT_EQ(files(), before);
}

TEST_F(SessionDelete, RemovesOnlyItsLog) {
  fs::permissions(codex_log, fs::perms::owner_read);  // read-only logs go as well
  auto before = files();
  ASSERT_TRUE(session_history::delete_session_in(home, "Codex", "c1", codex_log.string()));
  before.erase(codex_log.string());
  EXPECT_EQ(files(), before);
  EXPECT_TRUE(fs::is_directory(codex_log.parent_path()));

  auto left = session_history::list_sessions_in(home, "codex");
  ASSERT_TRUE(left);
  for (const auto& item : *left) EXPECT_NE(item.jsonl_path, codex_log.string());
}

}  // namespace
