// Paths past Windows' 260 characters, where users meet them: Claude names a project's log
// folder after the project's whole path, and project folders are often deep. Under wine these
// run the Windows file calls; on Linux they show the same behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/session_history/session_delete.hpp"
#include "commands/session_history/session_fixtures.hpp"
#include "commands/session_history/session_listing.hpp"
#include "commands/skills/skill_install.hpp"
#include "platform/atomic_file.hpp"
#include "platform/folder_listing.hpp"
#include "platform/path_text.hpp"
#include "platform/whole_file.hpp"
#include "support/stored_zip.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

// The length of a path as Windows counts it (UTF-16 units there, bytes here; these paths are
// ASCII below the temporary folder).
std::size_t length_of(const fs::path& path) { return path.native().size(); }

// `base` joined with folders of at most 100 letters, `length` characters in all.
fs::path folder_of_length(const fs::path& base, std::size_t length) {
  fs::path folder = base;
  for (;;) {
    const std::size_t room = length - length_of(folder) - 1;  // after the separator
    if (room <= 100) return folder / std::string(room, 'd');
    folder /= std::string(std::min<std::size_t>(room - 2, 100), 'd');  // a letter at least is left
  }
}

void write(const fs::path& file, const std::string& text) {
  ASSERT_TRUE(platform::make_folder(file.parent_path()));
  auto written = platform::write_file_atomic(file, text);
  ASSERT_TRUE(written) << written.error().text();
}

// Everything below `folder`, found through the platform's listing (the C runtime's stops at 260
// characters on Windows).
std::vector<std::string> tree_of(const fs::path& folder) {
  std::vector<std::string> found;
  auto entries = platform::list_folder(folder);
  if (!entries) return {"cannot list " + platform::path_text(folder) + ": " + entries.error().text()};
  for (const auto& entry : *entries) {
    found.push_back(platform::path_text(entry.path));
    if (!entry.link && entry.kind == platform::EntryKind::Folder) {
      for (auto& below : tree_of(entry.path)) found.push_back(std::move(below));
    }
  }
  return found;
}

TEST(LongPaths, AClaudeLogOf314CharactersIsListedAndDeleted) {
  test::TempDir dir;
  const fs::path home = dir / "home";
  const fs::path projects = home / ".claude" / "projects";
  const std::string name = "0f4c2b7e-6d1a-4c5e-9b8f-3a2d1e0c9b8a.jsonl";
  // The project's folder name: Claude's spelling of a deep project path, one long name.
  const std::size_t folder_length = 314 - length_of(projects) - 1 - name.size() - 1;
  ASSERT_LE(folder_length, 255u) << "the temporary folder is too long for this test";
  const fs::path log = projects / ("C--work-" + std::string(folder_length - 8, 'x')) / name;
  ASSERT_EQ(length_of(log), 314u);
  write(log, test::claude_meta("0f4c2b7e", "C:\\\\work\\\\deep"));

  auto items = session_history::list_sessions_in(home, "claude");
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 1u) << "the log is listed";
  EXPECT_EQ((*items)[0].jsonl_path, platform::path_text(log));
  EXPECT_TRUE((*items)[0].updated_at.has_value()) << "its times are read";

  auto deleted = session_history::delete_session_in(home, "claude", "0f4c2b7e", (*items)[0].jsonl_path);
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_TRUE(platform::list_folder(log.parent_path())->empty());
}

class DeepProjectFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::make_folder(project));
    ASSERT_EQ(length_of(project), 237u);
  }

  std::expected<skills::SkillInstallResult, std::string> install(const std::string& package) {
    const auto fetch = [&](const platform::HttpRequest&) -> std::expected<platform::HttpResponse, platform::HttpError> {
      return platform::HttpResponse{{200, "OK", {}, ""}, package};
    };
    skills::SkillInstallRequest request;
    request.project_path = platform::path_text(project);
    request.package_url = "http://127.0.0.1:9/skill.zip";
    return skills::install_skill_package(request, fetch);
  }

  test::TempDir dir;
  fs::path project = folder_of_length(dir / "p", 237);
};

TEST_F(DeepProjectFolder, ASkillInstallsThere) {
  auto result = install(test::stored_zip({{"deep-skill/SKILL.md", "# deep"}, {"deep-skill/docs/usage.md", "usage"}}));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->installed_files, (std::vector<std::string>{"deep-skill/SKILL.md", "deep-skill/docs/usage.md"}));
  const fs::path installed = project / ".claude" / "skills" / "deep-skill" / "docs" / "usage.md";
  EXPECT_GT(length_of(installed), 260u);
  EXPECT_EQ(platform::read_whole_file(installed).value_or("unreadable"), "usage");
}

// The package fails once files are staged (its last entry names the first one's file again):
// nothing of it stays in the project, neither the target folders nor a staging folder.
TEST_F(DeepProjectFolder, AFailedInstallLeavesNothingThere) {
  auto result = install(test::stored_zip(
      {{"deep-skill/SKILL.md", "# deep"}, {"deep-skill/docs/usage.md", "usage"}, {"deep-skill/skill.md", "again"}}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Skill archive contains a path twice: deep-skill/skill.md");
  EXPECT_EQ(tree_of(project), std::vector<std::string>{});
}

}  // namespace
