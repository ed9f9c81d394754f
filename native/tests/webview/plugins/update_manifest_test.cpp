/*
 * Checks the steps that decide whether an update is offered: ordering versions, filling in the
 * endpoint address, and reading the manifest against the current version. read_update_manifest has
 * three outcomes: an error, a success without an offer, and a success with one. The tests tell
 * these apart, because being up to date is not a failure.
 */
#include <gtest/gtest.h>

#include "webview/plugins/update_manifest.hpp"

namespace {

using namespace mireval::webview;

TEST(SemanticVersionPrecedence, FollowsTheStandardOrder) {
  // Each is lower than the next.
  const char* ordered[] = {"0.3.9",      "0.4.0-alpha",  "0.4.0-alpha.1", "0.4.0-alpha.beta",
                           "0.4.0-beta", "0.4.0-beta.2", "0.4.0-beta.11", "0.4.0-rc.1",
                           "0.4.0",      "0.4.1",        "0.10.0",        "1.0.0"};
  // Neighbours are compared in both directions. The list holds the cases that plain text order
  // gets wrong: beta.2 before beta.11, 0.4.1 before 0.10.0, and a pre-release before its release.
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    const auto lower = parse_semantic_version(ordered[i]);
    const auto higher = parse_semantic_version(ordered[i + 1]);
    // Stops the test before the dereferences below, which need both versions to have parsed.
    ASSERT_TRUE(lower && higher) << ordered[i] << " " << ordered[i + 1];
    EXPECT_EQ(precedence(*lower, *higher), std::strong_ordering::less) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_EQ(precedence(*higher, *lower), std::strong_ordering::greater) << ordered[i + 1] << " > " << ordered[i];
  }
  // Build metadata after "+" is parsed but has no part in precedence.
  EXPECT_EQ(precedence(*parse_semantic_version("1.0.0+a"), *parse_semantic_version("1.0.0+b")),
            std::strong_ordering::equal);
  for (const char* bad : {"1.0.0-01", "1.0.0-a..b", "1.0.0-a_b", "1.0.0+a b", "v1.0.0"}) {
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
  }
}

TEST(UpdateEndpoint, ReplacesThePlaceholdersAndWantsHttps) {
  EXPECT_EQ(update_endpoint_url("https://agent.example.com/updates/{{target}}/{{arch}}/{{current_version}}", "windows",
                                "x86_64", "0.4.0"),
            "https://agent.example.com/updates/windows/x86_64/0.4.0");
  for (const char* insecure : {"http://agent.example.com/updates/{{target}}", "ftp://agent.example.com/u"}) {
    const auto url = update_endpoint_url(insecure, "windows", "x86_64", "0.4.0");
    // Must be an assertion, since error() may only be read when there is no value.
    ASSERT_FALSE(url) << insecure;
    EXPECT_EQ(url.error(), "The configured updater endpoint must use a secure protocol like `https`.");
  }
}

TEST(UpdateManifest, OffersOnlyANewerVersionWithItsPlatformsPackage) {
  const auto current = *parse_semantic_version("0.4.0");
  const std::string manifest = R"({"version":"0.5.0","notes":"修复","pub_date":"2026-12-01T00:00:00Z","force":true,
    "platforms":{"windows-x86_64":{"url":"https://dl.example.com/a.msi","signature":"c2ln"}}})";
  const auto offer = read_update_manifest(manifest, "windows-x86_64", current);
  // The outer check is for an error and the inner one for an offer; both must hold before the
  // fields are read through (*offer).
  ASSERT_TRUE(offer && *offer) << (offer ? "no offer" : offer.error());
  EXPECT_EQ((*offer)->version, "0.5.0");
  EXPECT_EQ((*offer)->notes, "修复");
  EXPECT_EQ((*offer)->date, "2026-12-01T00:00:00Z");
  EXPECT_EQ((*offer)->url, "https://dl.example.com/a.msi");
  EXPECT_EQ((*offer)->signature, "c2ln");
  // "force" has no field of its own in the checks above; it is reached through the raw manifest.
  EXPECT_EQ((*offer)->raw["force"], true);

  struct Case {
    std::string manifest;
    std::string outcome;  // "none", or the error
  };
  // The version is judged before the packages: 0.4.0 and 0.4.0-rc.1 are not newer, so their empty
  // platform lists are no error. For 0.5.0 a missing package or signature is one. The last text
  // has balanced brackets 1000 deep, so its depth is refused, not its syntax.
  const Case cases[] = {
      {R"({"version":"0.4.0","platforms":{}})", "none"},
      {R"({"version":"0.4.0-rc.1","platforms":{}})", "none"},
      {R"({"version":"0.5.0","platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})",
       "the update manifest has no package for windows-x86_64"},
      {R"({"version":"0.5.0","platforms":{"windows-x86_64":{"url":"u"}}})",
       "the update manifest's package for windows-x86_64 lacks its url or signature"},
      {R"({"version":"five","platforms":{}})", "the update manifest has no semantic \"version\""},
      {R"([1,2])", "the update manifest is not a JSON object"},
      {std::string(1000, '[') + std::string(1000, ']'), "the update manifest is nested too deeply"},
  };
  for (const auto& c : cases) {
    const auto result = read_update_manifest(c.manifest, "windows-x86_64", current);
    if (c.outcome == "none") {
      // The manifest is cut to 80 characters to keep a failure message readable for the deeply
      // nested case.
      EXPECT_TRUE(result && !*result) << c.manifest.substr(0, 80);
    } else {
      ASSERT_FALSE(result) << c.manifest.substr(0, 80);
      EXPECT_EQ(result.error(), c.outcome);
    }
  }
}

}  // namespace
