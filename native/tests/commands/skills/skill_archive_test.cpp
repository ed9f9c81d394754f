#include "commands/skills/skill_archive.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

#include "commands/shared/app_paths.hpp"
#include "commands/skills/target_locks.hpp"
#include "commands/skills/zip_fixture.hpp"
#include "platform/canonical_path.hpp"
#include "platform/environment.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using test::ZipEntry;

class SkillArchive : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path zip = dir / "package.zip";
  fs::path target = dir / "project" / ".claude" / "skills";

  std::expected<std::vector<std::string>, std::string> unpack(const std::vector<ZipEntry>& entries) {
    test::make_zip(zip, entries);
    return skills::extract_skill_archive(zip, target);
  }
};

TEST_F(SkillArchive, DecodesEveryCompressionMethod) {
  const std::string text(20000, 'x');  // long enough to span several pieces of every decoder
  for (const char* method : {"stored", "deflate", "lzma", "xz", "zstd"}) {
    auto files = unpack({{"skill/SKILL.md", text + method, method}});
    ASSERT_TRUE(files) << method << ": " << files.error();
    EXPECT_EQ(*files, std::vector<std::string>{"skill/SKILL.md"}) << method;
    EXPECT_EQ(test::read_file(target / "skill" / "SKILL.md"), text + method) << method;
  }
}

TEST_F(SkillArchive, ListsFilesInArchiveOrderWithSlashes) {
  auto files = unpack({
      {"my-skill/", "", "stored", "dir"},
      {"my-skill\\docs\\a.md", "a"},
      {"./my-skill/b.md", "b", "deflate"},
      {"技能/说明.md", "中文", "xz"},
      {"empty/", "", "stored", "dir"},
      {"deep/er/c.md", "c"},
      {"top.md", ""},
  });
  ASSERT_TRUE(files) << files.error();
  const std::vector<std::string> expected{"my-skill/docs/a.md", "my-skill/b.md", "技能/说明.md", "deep/er/c.md",
                                          "top.md"};
  EXPECT_EQ(*files, expected);
  EXPECT_EQ(test::read_file(target / "my-skill" / "docs" / "a.md"), "a");
  EXPECT_EQ(test::read_file(target / "技能" / "说明.md"), "中文");
  EXPECT_TRUE(fs::is_directory(target / "empty"));
  EXPECT_EQ(fs::file_size(target / "top.md"), 0u);
}

TEST_F(SkillArchive, OverwritesExistingFilesAndKeepsOthers) {
  test::write_file(target / "s" / "a.md", "old content that is longer");
  test::write_file(target / "s" / "mine.md", "kept");
  ASSERT_TRUE(unpack({{"s/a.md", "new"}}));
  EXPECT_EQ(test::read_file(target / "s" / "a.md"), "new");
  EXPECT_EQ(test::read_file(target / "s" / "mine.md"), "kept");
}

// What a folder holds: each file's path with "/" and its contents, each folder's path with
// "/" at its end.
using Tree = std::map<std::string, std::string>;

Tree tree_of(const fs::path& folder) {
  Tree tree;
  if (!fs::exists(folder)) return tree;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    const std::string relative = item.path().lexically_relative(folder).generic_string();
    if (item.is_directory()) {
      tree[relative + "/"] = "";
    } else {
      tree[relative] = test::read_file(item.path());
    }
  }
  return tree;
}

void write_tree(const fs::path& folder, const Tree& tree) {
  for (const auto& [relative, data] : tree) {
    if (relative.ends_with('/')) {
      fs::create_directories(folder / relative);
    } else {
      test::write_file(folder / relative, data);
    }
  }
}

// Beside the targets nothing is left of the staging folders.
void expect_no_staging_left(const fs::path& parent) {
  for (const auto& item : fs::directory_iterator(parent)) {
    EXPECT_EQ(item.path().filename().string().find(".staging-"), std::string::npos) << item.path();
  }
}

// Two targets, as an update finds them.
class SkillUpdate : public SkillArchive {
 protected:
  std::vector<fs::path> targets{dir / "project" / ".claude" / "skills", dir / "project" / ".codex" / "skills"};

  std::expected<std::vector<std::string>, std::string> update(const std::vector<ZipEntry>& entries,
                                                              const skills::MoveEntry& move = skills::rename_entry) {
    test::make_zip(zip, entries);
    return skills::unpack_skill_archive(zip, targets, {.move = move});
  }
};

// An entry that stands where the package needs the other kind is replaced in every target, and
// what was set aside is gone afterwards; other files stay.
TEST_F(SkillUpdate, ReplacesEntriesOfTheOtherKindInEveryTarget) {
  struct Case {
    std::string what;
    std::vector<Tree> before;  // one per target
    std::vector<ZipEntry> package;
    Tree after;  // in every target
  };
  const Tree v1{{"my-skill/", ""}, {"my-skill/SKILL.md", "v1"}, {"my-skill/reference", "v1 reference"}};
  const std::vector<Case> cases{
      {"a file where the new version has a folder",
       {v1, v1},
       {{"my-skill/SKILL.md", "v2"}, {"my-skill/reference/api.md", "api"}},
       {{"my-skill/", ""},
        {"my-skill/SKILL.md", "v2"},
        {"my-skill/reference/", ""},
        {"my-skill/reference/api.md", "api"}}},
      {"a folder where the new version has a file (and a file it has no entry for, which stays)",
       {{{"my-skill/reference/old.md", "old"}, {"my-skill/reference/deep/x.md", "x"}, {"my-skill/mine.md", "mine"}},
        {{"my-skill/reference/old.md", "old"}, {"my-skill/mine.md", "mine"}}},
       {{"my-skill/SKILL.md", "v2"}, {"my-skill/reference", "v2 reference"}},
       {{"my-skill/", ""},
        {"my-skill/SKILL.md", "v2"},
        {"my-skill/reference", "v2 reference"},
        {"my-skill/mine.md", "mine"}}},
      {"a folder entry over a file in the second target only",
       {{{"my-skill/docs/", ""}}, {{"my-skill/docs", "a file"}}},
       {{"my-skill/", "", "stored", "dir"}, {"my-skill/docs/", "", "stored", "dir"}, {"my-skill/SKILL.md", "v2"}},
       {{"my-skill/", ""}, {"my-skill/docs/", ""}, {"my-skill/SKILL.md", "v2"}}},
      {"a file where a whole path of folders goes",
       {{{"my-skill", "a file"}}, {}},
       {{"my-skill/a/b/c.md", "c"}},
       {{"my-skill/", ""}, {"my-skill/a/", ""}, {"my-skill/a/b/", ""}, {"my-skill/a/b/c.md", "c"}}},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir / "project");
    for (std::size_t i = 0; i < targets.size(); ++i) write_tree(targets[i], c.before[i]);
    auto files = update(c.package);
    ASSERT_TRUE(files) << c.what << ": " << files.error();
    for (std::size_t i = 0; i < targets.size(); ++i) {
      EXPECT_EQ(tree_of(targets[i]), c.after) << c.what << ", target " << i;
      expect_no_staging_left(targets[i].parent_path());
    }
  }
}

// A move that fails part way (a full disk, a locked file), at every move an update makes in
// turn: what was placed is taken back and what was set aside put back, in every target.
TEST_F(SkillUpdate, APlacingFailureLeavesEveryTargetAsItWas) {
  const std::vector<Tree> before{
      {{"my-skill/", ""},
       {"my-skill/SKILL.md", "v1"},
       {"my-skill/reference", "v1 reference"},
       {"my-skill/mine.md", "mine"}},
      {{"my-skill/", ""}, {"my-skill/SKILL.md", "v1"}, {"my-skill/reference", "v1 reference"}, {"my-skill/docs/", ""}}};
  const std::vector<ZipEntry> v2{{"my-skill/SKILL.md", "v2"},
                                 {"my-skill/reference/api.md", "api"},
                                 {"my-skill/docs/", "", "stored", "dir"},
                                 {"my-skill/new/b.md", "b"}};
  auto reset = [&] {
    fs::remove_all(dir / "project");
    for (std::size_t i = 0; i < targets.size(); ++i) write_tree(targets[i], before[i]);
  };
  reset();
  int moves = 0;
  ASSERT_TRUE(update(v2, [&](const fs::path& from, const fs::path& to) {
    ++moves;
    return skills::rename_entry(from, to);
  }));
  ASSERT_GT(moves, 4);

  for (int failing = 1; failing <= moves; ++failing) {
    reset();
    int call = 0;
    auto files = update(v2, [&](const fs::path& from, const fs::path& to) {
      if (++call == failing) return std::make_error_code(std::errc::no_space_on_device);
      return skills::rename_entry(from, to);
    });
    ASSERT_FALSE(files) << "move " << failing;
    EXPECT_TRUE(files.error().ends_with(": No space left on device (os error 28)")) << files.error();
    for (std::size_t i = 0; i < targets.size(); ++i) {
      EXPECT_EQ(tree_of(targets[i]), before[i]) << "move " << failing << ", target " << i;
      expect_no_staging_left(targets[i].parent_path());
    }
  }
}

// When an entry set aside cannot be put back either, the answer says where it is kept, and it
// is kept there.
TEST_F(SkillUpdate, WhatCannotBePutBackIsKeptAndNamed) {
  write_tree(targets[0], {{"my-skill/SKILL.md", "v1"}});
  targets.resize(1);
  int call = 0;
  auto files = update({{"my-skill/SKILL.md", "v2"}}, [&](const fs::path& from, const fs::path& to) {
    // The old file is set aside, then the disk fails for good.
    if (++call == 1) return skills::rename_entry(from, to);
    return std::make_error_code(std::errc::no_space_on_device);
  });
  ASSERT_FALSE(files);
  const std::regex pattern("Failed to write skill file: (.+); could not put back (.+) \\(kept at (.+)\\): (.+)");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(files.error(), parts, pattern)) << files.error();
  EXPECT_EQ(parts[2].str(), (targets[0] / "my-skill" / "SKILL.md").string());
  EXPECT_EQ(test::read_file(parts[3].str()), "v1");
}

TEST_F(SkillArchive, RefusesUnsafeNamesAndPlacesNothing) {
  struct Case {
    std::string name;
    std::string kind;
    std::string error;
  };
  const std::vector<Case> cases{
      {"../evil.txt", "file", "Skill archive contains unsafe path: ../evil.txt"},
      {"skill/../../evil.txt", "file", "Skill archive contains unsafe path: skill/../../evil.txt"},
      {"/etc/evil.txt", "file", "Skill archive contains unsafe path: /etc/evil.txt"},
      {"C:/evil.txt", "file", "Skill archive contains unsafe path: C:/evil.txt"},
      {"C:evil.txt", "file", "Skill archive contains unsafe path: C:evil.txt"},
      {"\\\\server\\share\\evil.txt", "file", "Skill archive contains unsafe path: //server/share/evil.txt"},
      {"./", "dir", "Skill archive contains an empty path"},
      {"", "file", "Skill archive contains an empty path"},
      // A link entry would be written as an empty file, or followed out of the target.
      {"skill/link", "link", "Skill archive contains unsafe path: skill/link"},
      // Names that reach a device or another file's data stream on Windows.
      {"skill/nul", "file", "Skill archive contains unsafe path: skill/nul"},
      {"CON.txt", "file", "Skill archive contains unsafe path: CON.txt"},
      {"skill/com1", "file", "Skill archive contains unsafe path: skill/com1"},
      {"skill/a.md:stream", "file", "Skill archive contains unsafe path: skill/a.md:stream"},
      {"lpt9/x.md", "file", "Skill archive contains unsafe path: lpt9/x.md"},
      // Names whose trailing dots and blanks Windows drops: written there under another name,
      // over another entry's file or beside the name the install reports.
      {"skill/first.md.", "file", "Skill archive contains unsafe path: skill/first.md."},
      {"skill/run.ps1 ", "file", "Skill archive contains unsafe path: skill/run.ps1 "},
      {"技能/尾点.", "file", "Skill archive contains unsafe path: 技能/尾点."},
      {"skill/notes.md. .", "file", "Skill archive contains unsafe path: skill/notes.md. ."},
      {"skill./x.md", "file", "Skill archive contains unsafe path: skill./x.md"},
      {"skill /x.md", "file", "Skill archive contains unsafe path: skill /x.md"},
      {"docs./", "dir", "Skill archive contains unsafe path: docs./"},
      {"...", "file", "Skill archive contains unsafe path: ..."},
      // Two entries that would land on one path (on Windows letter case does not tell them apart).
      {"skill/first.md", "file", "Skill archive contains a path twice: skill/first.md"},
      {"SKILL/First.md", "file", "Skill archive contains a path twice: SKILL/First.md"},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir / "project");
    auto files =
        unpack({{"skill/first.md", "1"}, {c.name, "../../../outside.txt", "stored", c.kind}, {"skill/after.md", "2"}});
    ASSERT_FALSE(files) << c.name;
    EXPECT_EQ(files.error(), c.error) << c.name;
    EXPECT_FALSE(fs::exists(dir / "project")) << c.name << ": nothing placed, no folder or staging folder left";
  }
  EXPECT_FALSE(fs::exists(dir / "evil.txt"));
  EXPECT_FALSE(fs::exists(dir / "project" / "evil.txt"));
}

// Windows compares names without regard to letter case, beyond ASCII too: two such names are one
// file there, so the package is refused before anything is written, on every system.
TEST_F(SkillArchive, RefusesTwoNamesOfOneWindowsFile) {
  struct Case {
    std::string first, second;
    bool one_file;
  };
  const std::vector<Case> cases{
      {"skill/notes.md", "Skill/NOTES.MD", true},   {"skill/Ärger.md", "skill/ärger.md", true},
      {"skill/ÿ.md", "skill/Ÿ.md", true},           {"skill/Łódź.md", "skill/łÓdŹ.md", true},
      {"skill/Σοφία.md", "skill/σοφια.md", false},  // the accent differs: two files
      {"skill/σοφία.md", "skill/ΣΟΦΊΑ.md", true},   {"skill/ς.md", "skill/σ.md", true},
      {"skill/Привет.md", "skill/привет.md", true}, {"skill/ёлка.md", "skill/Ёлка.md", true},
      {"skill/ＡＢ.md", "skill/ａｂ.md", true},     {"技能/说明.md", "技能/说明.md", true},
      {"skill/ss.md", "skill/ß.md", false},         {"skill/a.md", "skill/a.md.txt", false},
      {"技能/甲.md", "技能/乙.md", false},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir / "project");
    auto files = unpack({{c.first, "1"}, {c.second, "2"}});
    if (!c.one_file) {
      ASSERT_TRUE(files) << c.first << ", " << c.second << ": " << files.error();
      EXPECT_EQ(*files, (std::vector<std::string>{c.first, c.second}));
      continue;
    }
    ASSERT_FALSE(files) << c.first << ", " << c.second;
    EXPECT_EQ(files.error(), "Skill archive contains a path twice: " + c.second);
    EXPECT_FALSE(fs::exists(dir / "project")) << c.second << ": nothing placed";
  }
}

TEST_F(SkillArchive, NothingIsCreatedThroughLinksAlreadyInTheTarget) {
  const fs::path outside = dir / "outside";
  fs::create_directories(outside);
  test::write_file(outside / "victim.md", "untouched");
  struct Case {
    std::string link;  // planted in the target, pointing outside
    fs::path link_target;
    std::string entry;
  };
  const std::vector<Case> cases{
      {"out", outside, "out/new-folder/x.md"},  // the folders below the link would be created outside
      {"out", outside, "out/x.md"},
      {"out", outside, "out/"},
      {"victim.md", outside / "victim.md", "victim.md"},  // the write would follow the link
      {"dangling", outside / "missing.md", "dangling"},
  };
  for (const auto& c : cases) {
    fs::remove_all(target);
    fs::create_directories(target / "real");
    fs::create_symlink(c.link_target, target / c.link);
    auto files = unpack({{c.entry, "attacker", "stored", c.entry.ends_with('/') ? "dir" : "file"}});
    ASSERT_FALSE(files) << c.entry;
    EXPECT_EQ(files.error(), "Skill archive escapes target directory: " + c.entry) << c.entry;
  }
  EXPECT_EQ(test::read_file(outside / "victim.md"), "untouched");
  EXPECT_FALSE(fs::exists(outside / "new-folder"));
  EXPECT_FALSE(fs::exists(outside / "x.md"));
  EXPECT_FALSE(fs::exists(outside / "missing.md"));

  // A folder link that stays inside the target may be written through.
  fs::remove_all(target);
  fs::create_directories(target / "real");
  fs::create_symlink(target / "real", target / "inner");
  auto files = unpack({{"inner/x.md", "fine"}});
  ASSERT_TRUE(files) << files.error();
  EXPECT_EQ(test::read_file(target / "real" / "x.md"), "fine");
}

// Names without the UTF-8 flag that are not UTF-8: CP936 when they are valid GBK, else CP437.
// A name flagged as UTF-8 that is not is no path at all.
TEST_F(SkillArchive, DecodesNamesFromTheirCodePage) {
  auto unflagged = [](std::string hex) {
    ZipEntry entry{"", hex};
    entry.name_hex = std::move(hex);
    entry.utf8_flag = false;
    return entry;
  };
  // "技能.md" and "说明.md" in GBK: lossy decoding made both "��.md".
  auto files = unpack(
      {unflagged("bcbcc4dc2e6d64"), unflagged("cbb5c3f72e6d64"), unflagged("8e2e6d64"), unflagged("e4b8ad2e6d64")});
  ASSERT_TRUE(files) << files.error();
  EXPECT_EQ(*files, (std::vector<std::string>{"技能.md", "说明.md", "Ä.md", "中.md"}));
  EXPECT_EQ(test::read_file(target / "说明.md"), "cbb5c3f72e6d64");

  ZipEntry flagged{"", "x"};
  flagged.name_hex = "cbb5c3f72e6d64";
  fs::remove_all(dir / "project");
  files = unpack({flagged});
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error().rfind("Skill archive contains unsafe path: ", 0), 0u) << files.error();
}

// The archive library's texts come without their line end.
TEST_F(SkillArchive, ArchiveErrorTextsAreTrimmed) {
  // The entry's size as its headers give it (local header offset 22, directory record 24) is
  // smaller than what its data unpack to.
  test::make_zip(zip, {{"a.md", std::string(5000, 'a'), "deflate"}});
  std::string bytes = test::read_file(zip);
  const std::size_t record = bytes.find("PK\x01\x02");
  for (std::size_t at : {std::size_t{22}, record + 24}) bytes.replace(at, 4, std::string("\xA0\x0F\0\0", 4));
  test::write_file(zip, bytes);
  auto files = skills::extract_skill_archive(zip, target);
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error(),
            "Failed to extract skill file: ZIP uncompressed data is wrong size (read 5000, expected 4000)");
}

TEST_F(SkillArchive, AnEmptyArchiveGivesAnEmptyList) {
  auto files = unpack({});
  ASSERT_TRUE(files) << files.error();
  EXPECT_TRUE(files->empty());
  EXPECT_TRUE(fs::is_directory(target));
}

TEST_F(SkillArchive, ReportsFilesThatAreNoArchive) {
  test::write_file(zip, "this is not a zip archive");
  auto files = skills::extract_skill_archive(zip, target);
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error(), "Failed to read skill package: Unrecognized archive format");

  // An archive cut short has lost its directory.
  test::make_zip(zip, {{"a.md", "a"}});
  const std::string whole = test::read_file(zip);
  test::write_file(zip, whole.substr(0, whole.size() - 10));
  files = skills::extract_skill_archive(zip, target);
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error(), "Failed to read skill package: Unrecognized archive format");

  files = skills::extract_skill_archive(dir / "missing.zip", target);
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error(), "Failed to open skill package: No such file or directory (os error 2)");
}

TEST_F(SkillArchive, ReportsATargetThatCannotBeCreated) {
  test::write_file(dir / "project", "a file where a folder should be");
  test::make_zip(zip, {{"a.md", "a"}});
  auto files = skills::extract_skill_archive(zip, target);
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error().rfind("Failed to create skills directory: ", 0), 0u) << files.error();
}

TEST_F(SkillArchive, ReportsCorruptEntries) {
  // Each entry's local header is 30 bytes and its 4-byte name; the compressed size is at offset 18.
  test::make_zip(zip, {{"a.md", std::string(5000, 'a'), "deflate"}, {"b.md", "b"}});
  const std::string whole = test::read_file(zip);
  const auto packed = static_cast<unsigned char>(whole[18]) | static_cast<unsigned char>(whole[19]) << 8;
  const std::size_t second = 34 + static_cast<std::size_t>(packed);

  std::string spoilt_data = whole;
  for (std::size_t i = 34; i < second; ++i) spoilt_data[i] = '\xff';
  std::string spoilt_header = whole;
  spoilt_header[second] = 'X';  // the second entry's local header signature

  for (const auto& [bytes, error] : {std::pair{spoilt_data, "Failed to extract skill file: "},
                                     std::pair{spoilt_header, "Failed to read zip entry: "}}) {
    test::write_file(zip, bytes);
    auto files = skills::extract_skill_archive(zip, target);
    ASSERT_FALSE(files) << error;
    EXPECT_EQ(files.error().rfind(error, 0), 0u) << files.error();
  }
}

// Two installs of one skill into one folder at once (two catalogue entries that unpack the same
// folder, or the skills page opened again while an install runs), the first held right after it
// has placed its first entry, where placing the second would tangle them (v2 has a folder where
// v1 has a file): the second waits for the first, so the folder ends with v2 whole and no
// staging folder is left.
TEST_F(SkillArchive, InstallsIntoOneFolderTakeTurns) {
  const fs::path v1 = dir / "v1.zip", v2 = dir / "v2.zip";
  test::make_zip(v1, {{"my-skill/SKILL.md", "v1"}, {"my-skill/reference", "v1 reference"}, {"my-skill/one.md", "1"}});
  test::make_zip(v2, {{"my-skill/SKILL.md", "v2"}, {"my-skill/reference/api.md", "v2 api"}, {"my-skill/two.md", "2"}});

  std::mutex mutex;
  std::condition_variable changed;
  bool first_held = false, first_released = false, second_waits = false, second_done = false;
  int moves = 0;
  skills::UnpackSeams first;
  first.move = [&](const fs::path& from, const fs::path& to) {
    std::unique_lock lock(mutex);
    if (++moves == 2) {
      first_held = true;
      changed.notify_all();
      changed.wait(lock, [&] { return first_released; });
    }
    lock.unlock();
    return skills::rename_entry(from, to);
  };
  skills::UnpackSeams second;
  second.on_lock_wait = [&] {
    std::lock_guard lock(mutex);
    second_waits = true;
    changed.notify_all();
  };

  std::expected<std::vector<std::string>, std::string> first_files, second_files;
  std::thread first_install([&] { first_files = skills::unpack_skill_archive(v1, {target}, first); });
  std::unique_lock lock(mutex);
  changed.wait(lock, [&] { return first_held; });
  lock.unlock();
  std::thread second_install([&] {
    second_files = skills::unpack_skill_archive(v2, {target}, second);
    std::lock_guard done(mutex);
    second_done = true;
    changed.notify_all();
  });
  lock.lock();
  changed.wait(lock, [&] { return second_waits || second_done; });
  first_released = true;
  changed.notify_all();
  lock.unlock();
  first_install.join();
  second_install.join();

  EXPECT_TRUE(second_waits) << "the second install did not wait for the first";
  ASSERT_TRUE(first_files) << first_files.error();
  ASSERT_TRUE(second_files) << second_files.error();
  const fs::path skill = target / "my-skill";
  EXPECT_EQ(test::read_file(skill / "SKILL.md"), "v2");
  EXPECT_EQ(test::read_file(skill / "reference" / "api.md"), "v2 api");
  EXPECT_EQ(test::read_file(skill / "two.md"), "2");
  EXPECT_EQ(test::read_file(skill / "one.md"), "1") << "an install deletes nothing of its own accord";
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(target.parent_path())) beside.push_back(entry.path().filename());
  EXPECT_EQ(beside, std::vector<std::string>{"skills"}) << "a staging folder was left";
}

// Every spelling of a folder meets one lock, kept in the application data folder.
TEST_F(SkillArchive, AFoldersLockIsNamedFromItsCanonicalPath) {
  fs::create_directories(target);
  fs::create_directory_symlink(target, dir / "link");
  const fs::path lock = skills::target_lock_path(platform::canonical_path(target).value());
  EXPECT_EQ(skills::target_lock_path(platform::canonical_path(dir / "link").value()), lock);
  EXPECT_EQ(skills::target_lock_path(platform::canonical_path(dir / "project" / "." / ".claude" / "skills").value()),
            lock);
  EXPECT_EQ(lock.parent_path(), commands::app_data_dir() / "locks");
  EXPECT_NE(skills::target_lock_path(platform::canonical_path(dir / "project").value()), lock);
}

}  // namespace
