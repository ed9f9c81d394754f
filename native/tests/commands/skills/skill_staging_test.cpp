// What an install leaves beside its targets: no staging folder, whether it ends well, fails, or
// finds the staging folders of an install that was killed.
#include <gtest/gtest.h>

#include "commands/skills/skill_archive.hpp"
#include "commands/skills/zip_fixture.hpp"
#include "platform/path_text.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

class SkillStaging : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path zip = dir / "package.zip";
  fs::path parent = dir / "project" / ".claude";
  fs::path target = parent / "skills";

  std::vector<std::string> staging_folders() const {
    std::vector<std::string> names;
    if (!fs::exists(parent)) return names;
    for (const auto& entry : fs::directory_iterator(parent)) {
      const std::string name = platform::path_text(entry.path().filename());
      if (name.starts_with(".skills.staging-")) names.push_back(name);
    }
    return names;
  }
};

TEST_F(SkillStaging, ATreeSetAsideDeeperThanThePathLimitGoesToo) {
  // Just short of the limit in the target, beyond it once moved into the staging folder, whose
  // name is longer than the target's.
  constexpr std::size_t kDeepest = 4085;
  fs::path deep = target / "deep";
  const std::string part(100, 'd');
  while (platform::path_text(deep / part).size() + 101 < kDeepest) deep /= part;
  deep /= std::string(kDeepest - platform::path_text(deep).size() - 1, 'e');
  fs::create_directories(deep);
  test::write_file(deep / "f", "old");
  test::make_zip(zip, {{"deep", "the package's file"}});
  auto files = skills::extract_skill_archive(zip, target);
  ASSERT_TRUE(files) << files.error();
  EXPECT_EQ(test::read_file(target / "deep"), "the package's file");
  EXPECT_EQ(staging_folders(), std::vector<std::string>{});
}

TEST_F(SkillStaging, AFailedInstallLeavesNoStagingFolder) {
  test::make_zip(zip, {{"skill/a.md", "a"}, {"skill/A.md", "b"}});
  EXPECT_FALSE(skills::extract_skill_archive(zip, target));
  EXPECT_EQ(staging_folders(), std::vector<std::string>{});
}

TEST_F(SkillStaging, TheNextInstallRemovesWhatAKilledOneLeft) {
  test::write_file(parent / ".skills.staging-Ab12Cd" / "new" / "skill" / "SKILL.md", "half a package");
  fs::create_directories(parent / ".skills.staging-Ab12Cd" / "old");
  test::write_file(parent / ".skills.staging-Zz99Yy" / "new" / "x.md", "no old folder yet");
  // One that holds entries set aside from the target may be the only copy of the user's files.
  test::write_file(parent / ".skills.staging-Kept00" / "old" / "0", "the user's file");
  // Not a staging folder of this target.
  test::write_file(parent / ".agents.staging-Ab12Cd" / "new" / "y.md", "another target's");
  test::write_file(parent / ".skills.staging-toolong" / "new" / "z.md", "not one of ours");
  test::make_zip(zip, {{"skill/SKILL.md", "whole"}});
  ASSERT_TRUE(skills::extract_skill_archive(zip, target));
  EXPECT_EQ(test::read_file(target / "skill" / "SKILL.md"), "whole");
  std::vector<std::string> left = staging_folders();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".skills.staging-Kept00", ".skills.staging-toolong"}));
  EXPECT_TRUE(fs::exists(parent / ".agents.staging-Ab12Cd" / "new" / "y.md"));
}

}  // namespace
