#include "commands/session_history/session_listing.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "commands/session_history/session_fixtures.hpp"
#include "commands/session_history/session_logs.hpp"
#include "platform/file_times.hpp"
#include "platform/path_text.hpp"
#include "support/platform_fixtures.hpp"

namespace {

using namespace mireval;
using session_history::SessionHistoryItem;
namespace fs = std::filesystem;

// A 97-character title of Chinese characters, and its first 96.
std::string han(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += "题";
  return text;
}

class SessionListing : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path home = dir / "home";

  // What the listing should answer for a log: the fields given, the times from the file.
  SessionHistoryItem expect(const std::string& provider, const fs::path& log, const std::string& id,
                            const std::string& project, const std::string& name, const std::string& title) {
    auto times = platform::file_times(log);
    return {provider, id, project, name, title, platform::path_text(log), times->created_ms, times->modified_ms};
  }
};

TEST_F(SessionListing, CodexLogsWithTheirIndexNewestFirst) {
  const fs::path codex = home / ".codex";
  test::write_file(codex / "session_index.jsonl",
                   "{\"id\":\"c1\",\"thread_name\":\"Old title\"}\n"
                   "{\"id\":\"c1\",\"thread_name\":\"  Index title  \"}\r\n"
                   "{\"id\":\"c1\",\"thread_name\":\"   \"}\n"  // a blank title keeps the one before
                   "{\"id\":\n"
                   "{\"id\":\"gone\",\"thread_name\":\"Index entry without a log\"}\n"
                   "{\"id\":\"c4\",\"thread_name\":\"" +
                       std::string(120, 'x') + "\"}\n");
  const fs::path sessions = codex / "sessions";
  const fs::path a = sessions / "2026" / "01" / "rollout-a.jsonl";
  test::write_log(a, "not json\n" + test::codex_meta(" c1 ", "C:\\\\work\\\\alpha\\\\"), 1'700'000'300);
  const fs::path b = sessions / "2026" / "02" / "rollout-b.jsonl";
  test::write_log(
      b,
      "{\"payload\":{\"id\":\"   \",\"cwd\":\"E:\\\\skip\"}}\n" + test::codex_meta("c2", "D:\\\\") +
          "{\"type\":\"event_msg\",\"payload\":{\"type\":\"task_complete\",\"last_agent_message\":\"first\"}}\n"
          "{\"type\":\"event_msg\",\"payload\":{\"type\":\"task_complete\",\"last_agent_message\":\" second \"}}\n"
          "{\"type\":\"event_msg\",\"payload\":{\"type\":\"agent_message\"}}\n"
          "{\"type\":\"event_msg\"}\n"
          "{\"type\":\"event_msg\",\"payload\":{\"type\":\"task_complete\",\"last_agent_message\":\"cut",
      1'700'000'200);
  const fs::path c = sessions / "a.b.jsonl";  // no title anywhere; a time before 1970
  test::write_log(c, test::codex_meta("c3", "/home/u/gamma"), -5);
  const fs::path d = sessions / "d.jsonl";  // the index title is shown whole
  test::write_log(d, test::codex_meta("c4", "/srv/delta"), 1'700'000'100);
  const fs::path long_title = sessions / "e.jsonl";  // a title from the log is shortened
  test::write_log(long_title,
                  test::codex_meta("c5", "/srv/e") +
                      "{\"type\":\"event_msg\",\"payload\":{\"type\":\"task_complete\",\"last_agent_message\":\"" +
                      han(97) + "\"}}\n",
                  1'700'000'100);
  test::write_log(sessions / "empty.jsonl", "", 1'700'000'900);
  test::write_log(sessions / "invalid.jsonl", test::codex_meta("bad", "/x") + "\xFF\n", 1'700'000'900);
  test::write_log(sessions / "upper.JSONL", test::codex_meta("u", "/x"), 1'700'000'900);
  test::write_log(sessions / ".jsonl", test::codex_meta("dot", "/x"), 1'700'000'900);
  test::write_log(sessions / "notes.txt", test::codex_meta("txt", "/x"), 1'700'000'900);
  test::write_log(sessions / "bom.jsonl", "\xEF\xBB\xBF" + test::codex_meta("bom", "/x"), 1'700'000'900);

  auto items = session_history::list_sessions_in(home, "CODEX");
  ASSERT_TRUE(items) << items.error();
  const std::vector<SessionHistoryItem> expected = {
      expect("codex", a, "c1", "C:\\work\\alpha\\", "alpha", "Index title"),
      expect("codex", b, "c2", "D:\\", "D:\\", "second"),
      // Equal times keep the order of the walk, which the listing of the folder decides.
      expect("codex", d, "c4", "/srv/delta", "delta", std::string(120, 'x')),
      expect("codex", long_title, "c5", "/srv/e", "e", han(96) + "..."),
      expect("codex", c, "c3", "/home/u/gamma", "gamma", "Untitled Codex Session"),
  };
  ASSERT_EQ(items->size(), expected.size());
  EXPECT_EQ((*items)[0], expected[0]);
  EXPECT_EQ((*items)[1], expected[1]);
  // d and e share a time: whichever the walk met first comes first.
  std::vector<SessionHistoryItem> middle{(*items)[2], (*items)[3]};
  if (middle[0].session_id == "c5") std::swap(middle[0], middle[1]);
  EXPECT_EQ(middle[0], expected[2]);
  EXPECT_EQ(middle[1], expected[3]);
  EXPECT_EQ((*items)[4], expected[4]);
  EXPECT_EQ((*items)[4].updated_at, std::nullopt);
}

TEST_F(SessionListing, ClaudeTitlesFromTheirOwnSession) {
  const fs::path claude = home / ".claude";
  test::write_file(claude / "history.jsonl", "{\"sessionId\":\"k1\",\"display\":\"From the index\"}\n");
  const fs::path projects = claude / "projects";
  const fs::path one = projects / "-p-one" / "k1.jsonl";
  test::write_log(
      one, test::claude_meta("k1", "/p/one") + "{\"sessionId\":\"k1\",\"type\":\"ai-title\",\"aiTitle\":\"log\"}\n",
      1'700'000'000);
  const fs::path two = projects / "-p-two" / "k2.jsonl";
  test::write_log(two,
                  "{\"type\":\"summary\"}\n" + test::claude_meta("k2", "/p/two") +
                      "{\"sessionId\":\"k2\",\"type\":\"custom-title\",\"customTitle\":\"" + han(96) +
                      "\"}\n"
                      "{broken\n"
                      "{\"sessionId\":\"k2\",\"type\":\"last-prompt\",\"lastPrompt\":\"  \"}\n"
                      "{\"sessionId\":\"other\",\"type\":\"ai-title\",\"aiTitle\":\"not mine\"}\n"
                      "{\"sessionId\":\"k2\",\"type\":\"ai-title\",\"aiTitle\":",
                  1'700'000'500);
  test::write_log(projects / "-p-two" / "k3.jsonl", "{\"sessionId\":\"k3\"}\n", 1'700'000'900);  // no meta line

  auto items = session_history::list_sessions_in(home, "claude");
  ASSERT_TRUE(items) << items.error();
  const std::vector<SessionHistoryItem> expected = {
      expect("claude", two, "k2", "/p/two", "two", han(96)),
      expect("claude", one, "k1", "/p/one", "one", "From the index"),
  };
  EXPECT_EQ(*items, expected);
}

TEST_F(SessionListing, MissingFoldersGiveEmptyListsAndProvidersAreChecked) {
  fs::create_directories(home / ".codex");
  auto none = session_history::list_sessions_in(home, "codex");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  test::write_file(home / ".claude" / "projects", "a file, not a folder");
  auto file_root = session_history::list_sessions_in(home, "claude");
  ASSERT_TRUE(file_root);
  EXPECT_TRUE(file_root->empty());

  for (const auto& [provider, error] :
       std::vector<std::pair<std::string, std::string>>{{" codex", "不支持的会话类型:  codex"},
                                                        {"OpenCode", "不支持的会话类型: opencode"},
                                                        {"", "不支持的会话类型: "}}) {
    auto refused = session_history::list_sessions_in(home, provider);
    ASSERT_FALSE(refused) << provider;
    EXPECT_EQ(refused.error(), error);
  }
}

// A link to a folder is not walked into; a link named *.jsonl is read like a file.
TEST_F(SessionListing, LinksInTheLogFolder) {
  if (auto why = test::no_symlinks_reason()) GTEST_SKIP() << *why;
  const fs::path sessions = home / ".codex" / "sessions";
  const fs::path outside = dir / "outside";
  test::write_log(outside / "o.jsonl", test::codex_meta("o", "/o"), 1'700'000'000);
  fs::create_directories(sessions);
  test::make_symlink(outside, sessions / "linked-folder");
  test::make_symlink(outside / "o.jsonl", sessions / "linked.jsonl");

  auto items = session_history::list_sessions_in(home, "codex");
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ((*items)[0].jsonl_path, platform::path_text(sessions / "linked.jsonl"));
  EXPECT_EQ((*items)[0].updated_at, 1'700'000'000'000u);
}

// A FIFO named like a log is passed over: opening it would wait for a writer for ever.
TEST_F(SessionListing, OnlyRegularFilesAreRead) {
  const fs::path sessions = home / ".codex" / "sessions";
  const fs::path log = sessions / "a.jsonl";
  test::write_log(log, test::codex_meta("c1", "/p"), 1'700'000'000);
  if (auto why = test::make_fifo(sessions / "pipe.jsonl")) GTEST_SKIP() << *why;
  if (!test::no_symlinks_reason()) test::make_symlink(sessions / "pipe.jsonl", sessions / "to-pipe.jsonl");

  auto items = session_history::list_sessions_in(home, "codex");
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ((*items)[0].jsonl_path, platform::path_text(log));
  // Read by its path (as deleting it does), it gives no item, at once.
  EXPECT_FALSE(session_history::parse_codex_session(sessions / "pipe.jsonl", {}));
}

// Many logs are read on several threads: every one is listed, once, in the order of its time.
TEST_F(SessionListing, ManyLogsAreAllListedInOrder) {
  const fs::path sessions = home / ".codex" / "sessions";
  constexpr int kLogs = 300;
  for (int i = 0; i < kLogs; ++i) {
    test::write_log(sessions / std::to_string(i % 7) / fmt::format("log-{}.jsonl", i),
                    test::codex_meta(fmt::format("s{}", i), "/p"), 1'700'000'000 + i);
  }
  auto items = session_history::list_sessions_in(home, "codex");
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), static_cast<std::size_t>(kLogs));
  for (int i = 0; i < kLogs; ++i) EXPECT_EQ((*items)[i].session_id, fmt::format("s{}", kLogs - 1 - i));
}

}  // namespace
