/*
 * Checks how path text from an archive, or from a list of folders, becomes a usable path or an
 * error text. One table puts single paths through sanitize_archive_path; the other tests give
 * resolve_skill_dirs a root with folder entries. Both word their refusals alike, and no files are
 * needed on disk.
 */
#include "commands/skills/skill_paths.hpp"

#include <gtest/gtest.h>

#include "platform/path_text.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

TEST(SanitizeArchivePath, KeepsPlainNamesAndRefusesTheRest) {
  struct Case {
    std::string text;
    std::string expected;  // the relative path with "/", or the error text
    bool ok;
  };
  // Either slash separates parts, and empty or "." parts drop out, so "./skill//b.md/" gives
  // "skill/b.md". Dots inside a longer name are fine, as in "a..b/..c". "//" starts at a root, so
  // it is unsafe rather than empty. Windows drops a dot or blank that ends a name, so "custom."
  // could land in "custom".
  const std::vector<Case> cases{
      {"skill/a.md", "skill/a.md", true},
      {"skill\\docs\\a.md", "skill/docs/a.md", true},
      {"./skill//b.md/", "skill/b.md", true},
      {"skills/custom", "skills/custom", true},
      {"技能/说明.md", "技能/说明.md", true},
      {"a..b/..c", "a..b/..c", true},
      {"../x", "Skill archive contains unsafe path: ../x", false},
      {"a/../x", "Skill archive contains unsafe path: a/../x", false},
      {"C:\\x", "Skill archive contains unsafe path: C:\\x", false},
      {"c:x", "Skill archive contains unsafe path: c:x", false},
      {"\\x", "Skill archive contains unsafe path: \\x", false},
      {"/etc/x", "Skill archive contains unsafe path: /etc/x", false},
      {"\\\\server\\share\\x", "Skill archive contains unsafe path: \\\\server\\share\\x", false},
      {"\\\\?\\C:\\x", "Skill archive contains unsafe path: \\\\?\\C:\\x", false},
      {"\\\\.\\pipe\\x", "Skill archive contains unsafe path: \\\\.\\pipe\\x", false},
      {".", "Skill archive contains an empty path", false},
      {"./", "Skill archive contains an empty path", false},
      {"", "Skill archive contains an empty path", false},
      {"//", "Skill archive contains unsafe path: //", false},
      {"skills/custom.", "Skill archive contains unsafe path: skills/custom.", false},
      {"skills /custom", "Skill archive contains unsafe path: skills /custom", false},
  };
  for (const auto& c : cases) {
    auto result = skills::sanitize_archive_path(c.text);
    // A mismatch must end the test here, since the next line reads the value or the error
    // according to c.ok.
    ASSERT_EQ(result.has_value(), c.ok) << c.text;
    EXPECT_EQ(c.ok ? platform::generic_path_text(*result) : result.error(), c.expected) << c.text;
  }
}

TEST(ResolveSkillDirs, DefaultsToTheThreeAgentFolders) {
  const std::vector<fs::path> defaults{"/p/.claude/skills", "/p/.codex/skills", "/p/.agents/skills"};
  EXPECT_EQ(skills::resolve_skill_dirs("/p", std::nullopt), defaults);
  EXPECT_EQ(skills::resolve_skill_dirs("/p", std::vector<std::string>{}), defaults);
}

TEST(ResolveSkillDirs, JoinsGivenFoldersInOrderWithoutMerging) {
  // The third entry equals the first once its backslash is turned, and it still keeps its own
  // place.
  auto dirs = skills::resolve_skill_dirs("/p", std::vector<std::string>{"skills/custom", "b", "skills\\custom"});
  const std::vector<fs::path> expected{"/p/skills/custom", "/p/b", "/p/skills/custom"};
  EXPECT_EQ(dirs, expected);
}

TEST(ResolveSkillDirs, TheFirstUnsafeEntryEndsIt) {
  for (const std::string entry : {"../x", "C:\\x", "\\x", "\\\\server\\share\\x"}) {
    // The good entry before does not give a partial list, and the empty one after, which has an
    // error of its own, is not the one reported.
    auto dirs = skills::resolve_skill_dirs("/p", std::vector<std::string>{"ok", entry, ""});
    ASSERT_FALSE(dirs) << entry;
    EXPECT_EQ(dirs.error(), "Skill archive contains unsafe path: " + entry);
  }
  for (const std::string entry : {".", ""}) {
    auto dirs = skills::resolve_skill_dirs("/p", std::vector<std::string>{entry});
    ASSERT_FALSE(dirs) << entry;
    EXPECT_EQ(dirs.error(), "Skill archive contains an empty path");
  }
  // Entries are not trimmed; a name of blanks alone is one Windows would drop, which would put
  // the skill into the project folder itself there.
  auto blank = skills::resolve_skill_dirs("/p", std::vector<std::string>{" "});
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), "Skill archive contains unsafe path:  ");
}

}  // namespace
