#include "platform/file_times.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "support/platform_fixtures.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using namespace std::chrono;

TEST(FileTimes, WholeMillisecondsSince1970) {
  test::TempDir dir;
  const fs::path file = dir / "f";
  test::write_file(file, "x");
  const std::vector<std::pair<nanoseconds, std::optional<std::uint64_t>>> cases = {
      {seconds(1'700'000'000) + nanoseconds(123'999'999), 1'700'000'000'123u},
      {nanoseconds(999'999), 0u},
      {nanoseconds(0), 0u},
      {seconds(-1) + milliseconds(500), std::nullopt},
      {seconds(-86'400), std::nullopt},
  };
  for (const auto& [since_epoch, expected] : cases) {
    test::set_modified_time(file, sys_time<nanoseconds>(since_epoch));
    auto times = platform::file_times(file);
    ASSERT_TRUE(times);
    EXPECT_EQ(times->modified_ms, expected) << since_epoch.count();
  }
}

TEST(FileTimes, CreationTimeIsTheTimeOfWriting) {
  if (test::under_wine()) GTEST_SKIP() << "wine 8 keeps no creation time: it reports the last-write time instead";
  test::TempDir dir;
  const auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  test::write_file(dir / "target", "x");
  test::set_modified_time(dir / "target", sys_seconds(seconds(1'000)));

  auto times = platform::file_times(dir / "target");
  ASSERT_TRUE(times);
  EXPECT_EQ(times->modified_ms, 1'000'000u);
  // Not every file system keeps a creation time; where it does, it is the time of writing.
  if (times->created_ms) {
    EXPECT_GE(static_cast<long long>(*times->created_ms) + 1000, before);
  }
}

TEST(FileTimes, MissingFilesFail) {
  test::TempDir dir;
  auto missing = platform::file_times(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), test::not_found_text());
}

TEST(FileTimes, FollowLinks) {
  if (auto why = test::no_symlinks_reason()) GTEST_SKIP() << *why;
  test::TempDir dir;
  test::write_file(dir / "target", "x");
  test::set_modified_time(dir / "target", sys_seconds(seconds(1'000)));
  test::make_symlink(dir / "target", dir / "link");

  auto times = platform::file_times(dir / "link");
  ASSERT_TRUE(times);
  EXPECT_EQ(times->modified_ms, 1'000'000u);
  EXPECT_EQ(times->created_ms, platform::file_times(dir / "target")->created_ms);
}

}  // namespace
