/*
 * Checks that parse_semantic_version splits a full version into its five parts and answers empty
 * for malformed text.
 */
#include <gtest/gtest.h>

#include "webview/plugins/semantic_version.hpp"

namespace {

using namespace mireval::webview;

TEST(SemanticVersion, ParsesAndRejects) {
  EXPECT_EQ(parse_semantic_version("0.4.0"), (SemanticVersion{0, 4, 0, "", ""}));
  EXPECT_EQ(parse_semantic_version("1.22.333-rc.1+b5"), (SemanticVersion{1, 22, 333, "rc.1", "b5"}));
  // Covers missing and extra parts, leading zeros, and empty suffixes.
  for (const char* bad : {"", "0.4", "0.4.0.1", "01.2.3", "a.b.c", "1.2.3-", "1.2.3+", "-1.2.3", "1..3"}) {
    EXPECT_FALSE(parse_semantic_version(bad).has_value()) << bad;
  }
}

}  // namespace
