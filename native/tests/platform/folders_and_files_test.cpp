#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/atomic_file.hpp"
#include "platform/build_settings.hpp"
#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/os_error.hpp"
#include "platform/path_lookup.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

// Sets variables of the environment store for one test and puts the old values back.
class ScopedVariables {
 public:
  explicit ScopedVariables(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
    for (const auto& [name, value] : values) {
      saved_.emplace_back(name, platform::env_store::get(name));
      if (value) {
        platform::env_store::set(name, *value);
      } else {
        platform::env_store::remove(name);
      }
    }
  }
  ~ScopedVariables() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        platform::env_store::set(name, *value);
      } else {
        platform::env_store::remove(name);
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(KnownFolders, LinuxVariablesAndTheirFallbacks) {
  {
    ScopedVariables vars{{"HOME", "/h"}, {"XDG_CONFIG_HOME", std::nullopt}, {"TMPDIR", std::nullopt}};
    EXPECT_EQ(platform::home_dir(), fs::path("/h"));
    EXPECT_EQ(platform::roaming_app_data_dir(), fs::path("/h/.config"));
    EXPECT_EQ(platform::temp_dir(), fs::path("/tmp"));
  }
  {
    ScopedVariables vars{{"HOME", ""}, {"XDG_CONFIG_HOME", "/x"}, {"TMPDIR", "/t"}};
    EXPECT_EQ(platform::home_dir(), std::nullopt);
    EXPECT_EQ(platform::roaming_app_data_dir(), fs::path("/x"));
    EXPECT_EQ(platform::temp_dir(), fs::path("/t"));
  }
  {
    ScopedVariables vars{{"HOME", std::nullopt}, {"XDG_CONFIG_HOME", ""}};
    EXPECT_EQ(platform::home_dir(), std::nullopt);
    EXPECT_EQ(platform::roaming_app_data_dir(), std::nullopt);
  }
  // The XDG rule: a relative value is ignored, or uv.toml would land below the working folder.
  for (const char* relative : {"config", "./config", "../x"}) {
    ScopedVariables vars{{"HOME", "/h"}, {"XDG_CONFIG_HOME", relative}};
    EXPECT_EQ(platform::roaming_app_data_dir(), fs::path("/h/.config")) << relative;
  }
}

TEST(OsError, SystemMessageWithCode) {
  EXPECT_EQ(platform::os_error(2).text(), "No such file or directory (os error 2)");
  EXPECT_EQ(platform::os_error(std::make_error_code(std::errc::permission_denied)).text(),
            "Permission denied (os error 13)");
}

TEST(PathLookup, ExecuteBitAndEntryOrder) {
  test::TempDir dir;
  test::write_file(dir / "a" / "tool", "not executable");
  test::write_script(dir / "b" / "tool", "exit 0");
  test::write_script(dir / "c" / "tool", "exit 0");
  fs::create_directories(dir / "d" / "tool");  // a folder is no executable
  const std::string path =
      (dir / "a").string() + "::" + (dir / "d").string() + ":" + (dir / "b").string() + ":" + (dir / "c").string();
  EXPECT_EQ(platform::find_executable("tool", path), dir / "b" / "tool");
  EXPECT_EQ(platform::find_executable("absent", path), std::nullopt);
  EXPECT_EQ(platform::split_path_list("/x::/y:"), (std::vector<std::string>{"/x", "/y"}));
}

TEST(AtomicFile, WritesNewFilesAndReplacesKeepingModeAndLinks) {
  test::TempDir dir;
  const auto file = dir / "sub" / "config.json";
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(platform::write_file_atomic(file, "one", {0600}));
  EXPECT_EQ(test::read_file(file), "one");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(platform::write_file_atomic(file, "two"));
  EXPECT_EQ(test::read_file(file), "two");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // Through a link: the target changes, the link stays a link.
  const auto link = dir / "link.json";
  fs::create_symlink(file, link);
  ASSERT_TRUE(platform::write_file_atomic(link, "three"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::read_file(file), "three");

  // No temporary file is left behind.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(file.parent_path())) ++entries;
  EXPECT_EQ(entries, 1u);

  auto missing_folder = platform::write_file_atomic(dir / "absent" / "x", "y");
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(missing_folder.error().code, 2);
}

TEST(BuildSettings, TestBuildsReadOverridesFromTheEnvironment) {
  ASSERT_TRUE(settings::kOverridesEnabled) << "the tests run against a build with overrides enabled";
  {
    ScopedVariables vars{{"MIREVAL_RELAY_BASE_URL", std::nullopt}};
    EXPECT_EQ(platform::setting_value(settings::RELAY_BASE_URL), settings::RELAY_BASE_URL.built_in);
  }
  ScopedVariables vars{{"MIREVAL_RELAY_BASE_URL", "http://127.0.0.1:9"}};
  EXPECT_EQ(platform::setting_value(settings::RELAY_BASE_URL), "http://127.0.0.1:9");
}

}  // namespace
