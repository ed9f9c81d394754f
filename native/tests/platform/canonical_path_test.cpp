#include "platform/canonical_path.hpp"

#include <gtest/gtest.h>

#include "support/platform_fixtures.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

// What canonical_path gives for the folder `real` that is canonical already: on Windows its
// extended-length form.
fs::path canonical_form(const fs::path& real) {
#ifdef _WIN32
  return fs::path(L"\\\\?\\" + real.native());
#else
  return real;
#endif
}

TEST(CanonicalPath, FollowsEveryLink) {
  if (auto why = test::no_symlinks_reason()) GTEST_SKIP() << *why;
  test::TempDir dir;
  const fs::path real = canonical_form(fs::canonical(dir.path()));
  fs::create_directories(dir / "a" / "b");
  test::make_symlink(dir / "a", dir / "to-a");
  test::make_symlink("to-a/b", dir / "to-b");  // a relative link through another link
  EXPECT_EQ(platform::canonical_path(dir / "to-b"), real / "a" / "b");
}

TEST(CanonicalPath, ResolvesDotsAndRefusesMissingPaths) {
  test::TempDir dir;
  const fs::path real = canonical_form(fs::canonical(dir.path()));
  fs::create_directories(dir / "a" / "b");
  EXPECT_EQ(platform::canonical_path(dir / "a" / "." / "b" / ".."), real / "a");

  auto missing = platform::canonical_path(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), test::not_found_text());
}

TEST(IsLink, LooksAtTheEntryItselfOnly) {
  if (auto why = test::no_symlinks_reason()) GTEST_SKIP() << *why;
  test::TempDir dir;
  test::write_file(dir / "file", "x");
  test::make_symlink(dir / "file", dir / "link");
  test::make_symlink(dir / "missing", dir / "dangling");
  EXPECT_EQ(platform::is_link(dir / "link"), true);
  EXPECT_EQ(platform::is_link(dir / "dangling"), true);
}

TEST(IsLink, FilesFoldersAndMissingEntriesAreNoLinks) {
  test::TempDir dir;
  test::write_file(dir / "file", "x");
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
      {"/a/b", "/a/b", true}, {"/a/b/c", "/a/b", true}, {"/a/b/c", "/a/b/", true}, {"/a/bc", "/a/b", false},
      {"/a", "/a/b", false},  {"/x/b", "/a/b", false},  {"/a/b", "/", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::path_is_within(c.inner, c.outer), c.within) << c.inner << " in " << c.outer;
}

}  // namespace
