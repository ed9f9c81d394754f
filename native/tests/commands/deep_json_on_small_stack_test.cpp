// JSON nested 100,000 levels deep, read by every reader of the users' and the agents' files on a
// thread with Windows' default stack of 1 MiB: a clear error or no item, nothing changed, no
// overflow.
#include <gtest/gtest.h>

#include "commands/config/agent_config.hpp"
#include "commands/session_history/pinned_projects.hpp"
#include "commands/session_history/session_fixtures.hpp"
#include "commands/session_history/session_listing.hpp"
#include "commands/shared/app_paths.hpp"
#include "config_files/json_files.hpp"
#include "platform/known_folders.hpp"
#include "platform/stack_thread.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

constexpr std::size_t kWindowsDefaultStack = 1 << 20;
const std::string kDeep = std::string(100'000, '[') + std::string(100'000, ']');

template <typename Body>
void on_small_stack(Body body) {
  auto ran = platform::run_on_stack_thread(kWindowsDefaultStack, [&] { body(); });
  ASSERT_TRUE(ran) << ran.error();
}

TEST(DeepJsonOnASmallStack, ConfigurationFilesAreRefusedUnchanged) {
  const std::string text = "{\"env\": " + kDeep + "}";
  for (const char* agent : {"claude", "opencode"}) {
    SCOPED_TRACE(agent);
    const fs::path file =
        std::string(agent) == "claude" ? commands::claude_settings_path() : commands::opencode_config_path();
    test::write_file(file, text);
    std::expected<void, std::string> applied, cleared;
    std::expected<commands::JsonValue, std::string> read;
    on_small_stack([&] {
      read = commands::read_json_file(file);
      applied = config::apply_agent_config(agent, "k", "m");
      cleared = config::clear_agent_config(agent);
    });
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().starts_with("解析 JSON 失败: nesting deeper than 128 levels")) << read.error();
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(), read.error());
    ASSERT_FALSE(cleared);
    EXPECT_EQ(cleared.error(), read.error());
    EXPECT_EQ(test::read_file(file), text);
    fs::remove_all(file.parent_path());
  }
}

TEST(DeepJsonOnASmallStack, ConversationLogsAndPinsToo) {
  test::TempDir dir;
  const fs::path home = dir / "home";
  const fs::path log = home / ".claude" / "projects" / "-p" / "k1.jsonl";
  test::write_log(log, kDeep + "\n" + test::claude_meta("k1", "/p") + "{\"sessionId\": \"k1\", \"x\": " + kDeep + "}\n",
                  1'700'000'000);
  const fs::path pins = platform::roaming_app_data_dir().value() / "quillfen" / "session-history.json";
  test::write_file(pins, "{\"pinned_projects\": {\"claude\": " + kDeep + "}}");
  std::expected<std::vector<session_history::SessionHistoryItem>, std::string> listed;
  std::expected<std::vector<std::string>, std::string> pinned;
  on_small_stack([&] {
    listed = session_history::list_sessions_in(home, "claude");
    pinned = session_history::list_pinned_session_projects("claude");
  });
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().session_id, "k1");
  ASSERT_FALSE(pinned);
  EXPECT_TRUE(pinned.error().starts_with("解析会话历史配置失败")) << pinned.error();
  fs::remove_all(pins.parent_path());
}

}  // namespace
