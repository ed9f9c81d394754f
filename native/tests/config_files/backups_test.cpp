/*
 * Checks how timestamped copies are made beside a configuration file and thinned out to five, and
 * where the application's paths and missing parent folders come from. The folder tests build their
 * files in a temporary folder, call the code and compare the names that are left. Backups are
 * ranked by name as text; the timestamps have a fixed width, so the greatest name is also the
 * newest. The path test works on process-wide environment variables instead of files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "commands/shared/app_paths.hpp"
#include "config_files/backups.hpp"
#include "config_files/text_lines.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

// Lists files and subfolders alike, without descending into them. The set is sorted, so iteration
// runs from the smallest name to the greatest, which is how a test below picks the oldest and the
// newest backup.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(platform::path_text(entry.path().filename()));
  return names;
}

// Pads to two digits so that text order equals number order: stamp(4) gives "20250105093004". This
// holds for 0 to 99; a third digit would break the fixed width of 14.
std::string stamp(int second) { return "202501050930" + std::string(second < 10 ? "0" : "") + std::to_string(second); }

TEST(PruneBackups, KeepsTheFiveGreatestNames) {
  test::TempDir dir;
  for (int s = 1; s <= 8; ++s) test::write_file(dir / (".npmrc.bak." + stamp(s)), "x");
  ASSERT_TRUE(commands::prune_backups(dir.path(), ".npmrc.bak."));
  // Eight candidates against a limit of five leave three to delete, stamps 1 to 3.
  std::set<std::string> expected;
  for (int s = 4; s <= 8; ++s) expected.insert(".npmrc.bak." + stamp(s));
  EXPECT_EQ(names_in(dir.path()), expected);
}

TEST(PruneBackups, OnlyFilesWithTheExactPrefixCount) {
  test::TempDir dir;
  for (int s = 1; s <= 6; ++s) test::write_file(dir / ("settings.json.bak." + stamp(s)), "x");
  // Seven files carry the prefix: this one and stamps 1 to 6. A letter is greater than any digit,
  // so this name takes one of the five places and stamps 3 to 6 take the others. What follows the
  // prefix need not be a timestamp.
  test::write_file(dir / "settings.json.bak.old", "letters sort above every timestamp");
  // Stamp 0 makes this the smallest name with the prefix, so it would be among the first to go if
  // folders were counted.
  fs::create_directories(dir / ("settings.json.bak." + stamp(0)));  // a folder: never a candidate
  test::write_file(dir / ("settings.jsonX.bak." + stamp(1)), "another file's backup");
#ifndef _WIN32  // names that differ in case only are one file on Windows
  test::write_file(dir / ("Settings.json.bak." + stamp(1)), "case differs");
#endif
  test::write_file(dir / ("config.toml.bak." + stamp(1)), "another file");
  ASSERT_TRUE(commands::prune_backups(dir.path(), "settings.json.bak."));
  const auto names = names_in(dir.path());
  EXPECT_TRUE(names.contains("settings.json.bak.old"));
  EXPECT_TRUE(names.contains("settings.json.bak." + stamp(0)));
  EXPECT_TRUE(names.contains("settings.jsonX.bak." + stamp(1)));
#ifndef _WIN32
  EXPECT_TRUE(names.contains("Settings.json.bak." + stamp(1)));
#endif
  EXPECT_TRUE(names.contains("config.toml.bak." + stamp(1)));
  for (int s = 1; s <= 2; ++s) EXPECT_FALSE(names.contains("settings.json.bak." + stamp(s))) << s;
  for (int s = 3; s <= 6; ++s) EXPECT_TRUE(names.contains("settings.json.bak." + stamp(s))) << s;
}

TEST(PruneBackups, MissingFolder) {
  test::TempDir dir;
  auto missing = commands::prune_backups(dir / "absent", "x.bak.");
  ASSERT_FALSE(missing);
  // std::filesystem reports errno values, with their texts, on Windows too.
  EXPECT_EQ(missing.error(), "读取备份目录失败: No such file or directory (os error 2)");
}

TEST(PruneBackups, UnreadableFolderAndFailedDeletion) {
#ifdef _WIN32
  GTEST_SKIP() << "read-only folders (Windows lets files in them be deleted)";
#else
  test::TempDir dir;

  if (::geteuid() == 0) GTEST_SKIP() << "root deletes files in read-only folders";
  for (int s = 1; s <= 7; ++s) test::write_file(dir / ("x.bak." + stamp(s)), "x");
  // Without write permission the folder can still be listed, but no entry in it can be deleted.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  auto failed = commands::prune_backups(dir.path(), "x.bak.");
  // Write access comes back before an assertion can leave the test, since the files could not be
  // deleted afterwards without it.
  fs::permissions(dir.path(), fs::perms::owner_all);
  ASSERT_FALSE(failed);
  // Two of the seven files are surplus, and the error names stamp 2 rather than stamp 1: the
  // surplus is deleted from its greatest name downward.
  EXPECT_EQ(failed.error(),
            "清理旧备份失败 " + platform::path_text(dir / ("x.bak." + stamp(2))) + ": Permission denied (os error 13)");
  EXPECT_EQ(names_in(dir.path()).size(), 7u);  // the first failure stops the pruning
#endif
}

TEST(BackupFile, CopiesBesideTheFileAndPrunes) {
  test::TempDir dir;
  const auto file = dir / ".npmrc";
  test::write_file(file, "registry=a\n");
  // With the new copy there are eight backups, so stamps 1 to 3 go and 4 to 7 stay. The new one is
  // named after the current time and sorts last as long as the clock is past these stamps.
  for (int s = 1; s <= 7; ++s) test::write_file(dir / (".npmrc.bak." + stamp(s)), "old");
  ASSERT_TRUE(commands::backup_file(file));
  std::vector<std::string> backups;
  for (const auto& name : names_in(dir.path())) {
    if (name.starts_with(".npmrc.bak.")) backups.push_back(name);
  }
  ASSERT_EQ(backups.size(), 5u);
  const std::string newest = backups.back();
  EXPECT_EQ(newest.size(), std::string(".npmrc.bak.").size() + 14);
  EXPECT_EQ(test::read_file(dir / newest), "registry=a\n");
  EXPECT_EQ(backups.front(), ".npmrc.bak." + stamp(4));
}

TEST(BackupFile, MissingFileNeedsNothing) {
  test::TempDir dir;
  for (int s = 1; s <= 7; ++s) test::write_file(dir / ("a.toml.bak." + stamp(s)), "old");
  // With no file to copy, the call succeeds and does not prune either: seven backups stay although
  // the limit is five.
  ASSERT_TRUE(commands::backup_file(dir / "a.toml"));
  EXPECT_EQ(names_in(dir.path()).size(), 7u);
}

TEST(BackupFile, SecondChangeWithinOneSecondKeepsTheEarlierState) {
  test::TempDir dir;
  const auto file = dir / "config.toml";
  // Retry on the rare second boundary between the two backups.
  for (int attempt = 0; attempt < 3; ++attempt) {
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    test::write_file(file, "original");
    ASSERT_TRUE(commands::backup_file(file));
    test::write_file(file, "changed once");
    // Within the same second both backups would get the same name. The second call has to succeed
    // yet leave the existing copy alone, or the original content would be lost.
    ASSERT_TRUE(commands::backup_file(file));
    const auto names = names_in(dir.path());
    // Two names are the file and one backup; a crossed second leaves three.
    if (names.size() != 2) continue;  // crossed a second: two backups, try again
    const auto backup =
        *std::find_if(names.begin(), names.end(), [](const std::string& n) { return n != "config.toml"; });
    EXPECT_EQ(test::read_file(dir / backup), "original");
    return;
  }
  FAIL() << "could not take two backups within one second";
}

TEST(AppPaths, HomeRoamingAndTheirFallbacks) {
#ifdef _WIN32
  GTEST_SKIP() << "the Linux HOME and XDG_CONFIG_HOME fallbacks; Windows takes the known folders";
#else
  const auto saved_home = platform::env_store::get("HOME");
  const auto saved_config = platform::env_store::get("XDG_CONFIG_HOME");
  platform::env_store::set("HOME", "/home/u");
  platform::env_store::set("XDG_CONFIG_HOME", "/roam");
  // Paths in the home folder follow HOME, while pip, uv and opencode follow XDG_CONFIG_HOME.
  EXPECT_EQ(commands::app_data_dir(), fs::path("/home/u/.kovrin-agent"));
  EXPECT_EQ(commands::npmrc_path(), fs::path("/home/u/.npmrc"));
  EXPECT_EQ(commands::pip_ini_path(), fs::path("/roam/pip/pip.ini"));
  EXPECT_EQ(commands::uv_toml_path(), fs::path("/roam/uv/uv.toml"));
  EXPECT_EQ(commands::claude_settings_path(), fs::path("/home/u/.claude/settings.json"));
  EXPECT_EQ(commands::codex_config_path(), fs::path("/home/u/.codex/config.toml"));
  EXPECT_EQ(commands::codex_env_path(), fs::path("/home/u/.codex/.env"));
  EXPECT_EQ(commands::opencode_config_path(), fs::path("/roam/opencode/opencode.json"));

  platform::env_store::remove("HOME");
  platform::env_store::remove("XDG_CONFIG_HOME");
  // Without HOME the base becomes ".". The roaming paths of pip and uv then fall back to
  // AppData/Roaming below it, but opencode falls back to .config.
  EXPECT_EQ(commands::app_data_dir(), fs::path("./.kovrin-agent"));
  EXPECT_EQ(commands::npmrc_path(), fs::path("./.npmrc"));
  EXPECT_EQ(commands::pip_ini_path(), fs::path("./AppData/Roaming/pip/pip.ini"));
  EXPECT_EQ(commands::uv_toml_path(), fs::path("./AppData/Roaming/uv/uv.toml"));
  EXPECT_EQ(commands::opencode_config_path(), fs::path("./.config/opencode/opencode.json"));

  platform::env_store::set("HOME", *saved_home);
  platform::env_store::set("XDG_CONFIG_HOME", *saved_config);
#endif
}

TEST(EnsureParentDir, CreatesMissingFoldersAndReportsFailures) {
  test::TempDir dir;
  EXPECT_TRUE(commands::ensure_parent_dir(dir / "a" / "b" / "file"));
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
  // A bare name has no parent folder, so there is nothing to create and the call succeeds.
  EXPECT_TRUE(commands::ensure_parent_dir("bare-name"));
  test::write_file(dir / "plain", "a file, not a folder");
  // A regular file stands where a folder is needed, so the folders below it cannot be created.
  auto blocked = commands::ensure_parent_dir(dir / "plain" / "sub" / "file");
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("创建目录失败: ")) << blocked.error();
}

}  // namespace
