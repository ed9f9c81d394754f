#include <gtest/gtest.h>

#include "platform/installer_verification.hpp"
#include "platform/sha256.hpp"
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
  EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
}

TEST(VerifyInstaller, ChecksThePinAndRefusesWhatCannotBeChecked) {
  test::TempDir dir;
  test::write_file(dir / "setup.exe", "abc");
  struct Case {
    std::string file, pin, error;  // error empty: passes
  };
  const Case cases[] = {
      {"setup.exe", kAbcSha256, ""},
      {"setup.exe", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", ""},
      {"setup.exe", std::string(64, '0'), "SHA-256 mismatch"},
      {"setup.exe", "not hex", "SHA-256 mismatch"},
      {"setup.exe", "", "no pinned SHA-256 on this platform"},
      {"missing.exe", kAbcSha256, "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    auto verified = platform::verify_installer(dir / c.file, {c.pin, "Some Signer"});
    if (c.error.empty()) {
      EXPECT_TRUE(verified) << c.pin << ": " << verified.error();
    } else {
      ASSERT_FALSE(verified) << c.pin;
      EXPECT_EQ(verified.error(), c.error);
    }
  }
  EXPECT_EQ(platform::installer_trust_gap({"", "Some Signer"}), "no pinned SHA-256 on this platform");
  EXPECT_EQ(platform::installer_trust_gap({kAbcSha256, "Some Signer"}), std::nullopt);
}

}  // namespace
