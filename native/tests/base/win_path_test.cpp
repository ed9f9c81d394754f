#include <gtest/gtest.h>

#include "base/win_path.hpp"

namespace {

namespace wp = mireval::base::winpath;

TEST(WindowsPath, Prefixes) {
  struct Case {
    std::string path;
    wp::PrefixKind prefix;
    std::string prefix_text;
    bool has_root;
    bool absolute;
  };
  const Case cases[] = {
      {R"(C:\Users\a)", wp::PrefixKind::Disk, "C:", true, true},
      {"C:relative", wp::PrefixKind::Disk, "C:", false, false},
      {"c:/forward/slashes", wp::PrefixKind::Disk, "c:", true, true},
      {R"(\\server\share\dir)", wp::PrefixKind::Unc, R"(\\server\share)", true, true},
      {"//server/share", wp::PrefixKind::Unc, "//server/share", true, true},
      {R"(\\?\C:\long)", wp::PrefixKind::VerbatimDisk, R"(\\?\C:)", true, true},
      {R"(\\?\UNC\server\share\x)", wp::PrefixKind::VerbatimUnc, R"(\\?\UNC\server\share)", true, true},
      {R"(\\?\Volume{x}\y)", wp::PrefixKind::Verbatim, R"(\\?\Volume{x})", true, true},
      {R"(\\.\pipe\name)", wp::PrefixKind::DeviceNs, R"(\\.\pipe)", true, true},
      {R"(\rooted)", wp::PrefixKind::None, "", true, false},
      {"relative\\x", wp::PrefixKind::None, "", false, false},
      {"", wp::PrefixKind::None, "", false, false},
  };
  for (const auto& c : cases) {
    const auto parsed = wp::parse(c.path);
    EXPECT_EQ(parsed.prefix, c.prefix) << c.path;
    EXPECT_EQ(parsed.prefix_text, c.prefix_text) << c.path;
    EXPECT_EQ(parsed.has_root, c.has_root) << c.path;
    EXPECT_EQ(wp::is_absolute(c.path), c.absolute) << c.path;
  }
}

TEST(WindowsPath, Components) {
  using K = wp::ComponentKind;
  EXPECT_EQ(wp::parse(R"(C:\a\\b\.\..\c\)").components,
            (std::vector<wp::Component>{{K::Normal, "a"}, {K::Normal, "b"}, {K::ParentDir, ".."}, {K::Normal, "c"}}));
  EXPECT_EQ(wp::parse(R"(.\x/y)").components,
            (std::vector<wp::Component>{{K::CurDir, "."}, {K::Normal, "x"}, {K::Normal, "y"}}));
  // Verbatim paths take "/" and "." literally.
  EXPECT_EQ(wp::parse(R"(\\?\C:\a/b\.)").components,
            (std::vector<wp::Component>{{K::Normal, "a/b"}, {K::Normal, "."}}));
}

TEST(WindowsPath, FileName) {
  EXPECT_EQ(wp::file_name(R"(C:\Users\me\project)"), "project");
  EXPECT_EQ(wp::file_name(R"(C:\Users\me\project\)"), "project");
  EXPECT_EQ(wp::file_name("D:/work/项目"), "项目");
  EXPECT_EQ(wp::file_name(R"(C:\)"), std::nullopt);
  EXPECT_EQ(wp::file_name(R"(C:\a\..)"), std::nullopt);
  EXPECT_EQ(wp::file_name(R"(\\server\share)"), std::nullopt);
  EXPECT_EQ(wp::file_name("plain"), "plain");
}

TEST(WindowsPath, Join) {
  EXPECT_EQ(wp::join(R"(C:\Users\me)", ".npmrc"), R"(C:\Users\me\.npmrc)");
  EXPECT_EQ(wp::join(R"(C:\Users\me\)", R"(pip\pip.ini)"), R"(C:\Users\me\pip\pip.ini)");
  EXPECT_EQ(wp::join(".", ".kovrin-agent"), R"(.\.kovrin-agent)");
  EXPECT_EQ(wp::join(R"(C:\Users\me)", R"(D:\other)"), R"(D:\other)");
  EXPECT_EQ(wp::join(R"(C:\Users\me)", R"(\rooted)"), R"(C:\rooted)");
  EXPECT_EQ(wp::join("C:", "x"), "C:x");
}

}  // namespace
