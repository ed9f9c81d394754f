#include "commands/env/version_text.hpp"

#include <gtest/gtest.h>

namespace {

using namespace mireval::env;

TEST(VersionText, TakesTheFirstNonBlankLineOfStdoutThenStderr) {
  struct Case {
    std::string out, err;
    std::optional<std::string> line, version;
  };
  const Case cases[] = {
      {"\r\n   \n  v22.14.0  \r\nv1\n", "", "v22.14.0", "22.14.0"},
      {"", "pip 24.0 from x\n", "pip 24.0 from x", "pip 24.0 from x"},
      {" \t\r\n", "  10.9.2\r\n", "10.9.2", "10.9.2"},  // a blank stdout falls through to stderr
      {"git version 2.54.0\n", "warning\n", "git version 2.54.0", "git version 2.54.0"},
      {"vv1.2", "", "vv1.2", "1.2"},
      {"V0.5.0", "", "V0.5.0", "V0.5.0"},
      {"v", "", "v", ""},
      {"v 1.0", "", "v 1.0", " 1.0"},         // nothing is trimmed after the v are gone
      {"\u30003.1\u00A0", "", "3.1", "3.1"},  // Unicode white space trims too
      {"", "", std::nullopt, std::nullopt},
      {"\r\n\n", " \n", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_output_line(c.out, c.err), c.line) << c.out << "|" << c.err;
    EXPECT_EQ(version_from_output(c.out, c.err), c.version) << c.out << "|" << c.err;
  }
}

TEST(VersionText, NodeVersionRule) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"v22.14.0", true},
      {"vv23.1.0", true},
      {"22.0.0-rc.1", true},
      {"22.0.0+build.01", true},
      {"100.0.0-alpha-1.2+x", true},
      {"21.99.99", false},
      {" v22.0.0", false},
      {"v22.0.0 ", false},
      {"V22.0.0", false},
      {"22.1", false},
      {"22", false},
      {"", false},
      {"022.0.0", false},
      {"22.01.0", false},
      {"22.0.0-01", false},  // numeric pre-release identifiers have no leading zero
      {"22.0.0-", false},
      {"22.0.0-rc..1", false},
      {"22.0.0+", false},
      {"22.0.0-rc_1", false},
      {"22.0.0.0", false},
      {"99999999999999999999.0.0", false},  // does not fit 64 bits
  };
  for (const auto& c : cases) EXPECT_EQ(check_node_version(c.text), c.accepted) << c.text;
  EXPECT_EQ(node_major_version("v18.20.1"), 18u);
}

}  // namespace
