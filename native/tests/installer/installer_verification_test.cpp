#include <gtest/gtest.h>

#include "installer/installer_verification.hpp"
#include "platform/authenticode.hpp"
#include "platform/sha256.hpp"
#include "support/platform_fixtures.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;

const std::string kAbcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(Sha256File, DigestsTheWholeFile) {
  test::TempDir dir;
  test::write_file(dir / "abc", "abc");
  test::write_file(dir / "big", std::string(200'000, 'a'));  // several read pieces
  EXPECT_EQ(platform::sha256_file_hex(dir / "abc").value(), kAbcSha256);
  EXPECT_EQ(platform::sha256_file_hex(dir / "big").value(),
            "2287d207f24a941ff3b56c04c8a25ad56b63e3023207b3bb5b4ac0c9869d74be");
  auto missing = platform::sha256_file_hex(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), test::not_found_text());
}

TEST(VerifyInstaller, ChecksThePinAndRefusesWhatCannotBeChecked) {
  test::TempDir dir;
  test::write_file(dir / "setup.exe", "abc");
  struct Case {
    std::string file, pin, error;  // error empty: passes
  };
  // Where Authenticode exists, an unsigned file fails even with the right pin, and a missing pin
  // is no gap.
  const bool signed_only = platform::authenticode_available();
  const std::string unsigned_error = signed_only ? "no valid Authenticode signature" : "";
  const Case cases[] = {
      {"setup.exe", kAbcSha256, unsigned_error},
      {"setup.exe", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", unsigned_error},
      {"setup.exe", std::string(64, '0'), "SHA-256 mismatch"},
      {"setup.exe", "not hex", "SHA-256 mismatch"},
      {"setup.exe", "", signed_only ? unsigned_error : "no pinned SHA-256 on this platform"},
      {"missing.exe", kAbcSha256, test::not_found_text()},
  };
  for (const auto& c : cases) {
    auto verified = installer::verify_installer(dir / c.file, {c.pin, "Some Signer"});
    if (c.error.empty()) {
      EXPECT_TRUE(verified) << c.pin << ": " << verified.error();
    } else {
      ASSERT_FALSE(verified) << c.pin;
      // Windows names the signature's cause after the text.
      EXPECT_TRUE(verified.error().starts_with(c.error)) << c.pin << ": " << verified.error();
    }
  }
  const std::optional<std::string> no_pin_gap =
      signed_only ? std::nullopt : std::optional<std::string>("no pinned SHA-256 on this platform");
  EXPECT_EQ(installer::installer_trust_gap({"", "Some Signer"}), no_pin_gap);
  EXPECT_EQ(installer::installer_trust_gap({kAbcSha256, "Some Signer"}), std::nullopt);
}

// A file verified once is not read again while it stays as it was; any change to it, even one
// that keeps its size and last-write time, is checked anew.
TEST(VerifyInstaller, AChangedFileIsCheckedAgain) {
  if (platform::authenticode_available()) GTEST_SKIP() << "an unsigned test file fails on Authenticode first";
  test::TempDir dir;
  const auto file = dir / "setup.exe";
  test::write_file(file, "abc");
  ASSERT_TRUE(installer::verify_installer(file, {kAbcSha256, ""}));
  const auto written = std::filesystem::last_write_time(file);
  test::write_file(file, "abd");
  std::filesystem::last_write_time(file, written);
  auto again = installer::verify_installer(file, {kAbcSha256, ""});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "SHA-256 mismatch");
}

}  // namespace
