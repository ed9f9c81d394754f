#include "platform/canonical_path.hpp"

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

TEST(CanonicalPath, FollowsEveryLink) {
  test::TempDir dir;
  const fs::path real = fs::canonical(dir.path());
  fs::create_directories(dir / "a" / "b");
  fs::create_directory_symlink(dir / "a", dir / "to-a");
  fs::create_symlink("to-a/b", dir / "to-b");  // a relative link through another link
  EXPECT_EQ(platform::canonical_path(dir / "to-b"), real / "a" / "b");
  EXPECT_EQ(platform::canonical_path(dir / "a" / "." / "b" / ".."), real / "a");

  auto missing = platform::canonical_path(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
}

TEST(IsLink, LooksAtTheEntryItselfOnly) {
  test::TempDir dir;
  test::write_file(dir / "file", "x");
  fs::create_symlink(dir / "file", dir / "link");
  fs::create_symlink(dir / "missing", dir / "dangling");
  EXPECT_EQ(platform::is_link(dir / "link"), true);
  EXPECT_EQ(platform::is_link(dir / "dangling"), true);
  EXPECT_EQ(platform::is_link(dir / "file"), false);
  EXPECT_EQ(platform::is_link(dir.path()), false);
  EXPECT_EQ(platform::is_link(dir / "missing"), false);
  EXPECT_EQ(platform::is_link(dir / "file" / "below"), false);
}

TEST(PathIsWithin, ComparesWholeComponents) {
  struct Case {
    const char* inner;
    const char* outer;
    bool within;
  };
  const std::vector<Case> cases{
      {"/a/b", "/a/b", true},   {"/a/b/c", "/a/b", true},  {"/a/b/c", "/a/b/", true}, {"/a/bc", "/a/b", false},
      {"/a", "/a/b", false},    {"/x/b", "/a/b", false},   {"/a/b", "/", true},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::path_is_within(c.inner, c.outer), c.within) << c.inner << " in " << c.outer;
}

}  // namespace
