// The Authenticode check's answers to what the trust call says, through the steps' seam: no test
// file carries a revoked certificate, and wine does not model revocation at all.
#include <gtest/gtest.h>

#include <windows.h>
#include <wintrust.h>

#include <string>
#include <vector>

#include "platform/authenticode.hpp"
#include "platform/windows/authenticode_steps.hpp"

namespace {

using namespace mireval;
using platform::RevocationCheck;
using platform::TrustAnswer;

// What the fake trust call answers, in turn, and how it was asked.
std::vector<TrustAnswer> answers;
std::vector<RevocationCheck> asked;

TrustAnswer fake_verify(const std::filesystem::path&, RevocationCheck revocation) {
  asked.push_back(revocation);
  if (answers.empty()) return {TRUST_E_FAIL, {}};
  TrustAnswer next = answers.front();
  answers.erase(answers.begin());
  return next;
}

class Authenticode : public ::testing::Test {
 protected:
  platform::AuthenticodeSteps saved = platform::authenticode_steps();
  void SetUp() override { platform::authenticode_steps().verify = fake_verify; }
  void TearDown() override {
    platform::authenticode_steps() = saved;
    answers.clear();
    asked.clear();
  }
};

TEST_F(Authenticode, RevocationThatCannotBeCheckedIsNoForgery) {
  using enum RevocationCheck;
  struct Case {
    const char* what;
    std::vector<TrustAnswer> answers;
    std::vector<RevocationCheck> asked;
    std::string result;  // the signer, or the start of the error
  };
  const std::string refused = "no valid Authenticode signature: ";
  const Case cases[] = {
      {"valid", {{ERROR_SUCCESS, "Git Signer"}}, {WholeChain}, "Git Signer"},
      {"valid, revocation servers out of reach",
       {{CERT_E_REVOCATION_FAILURE, {}}, {ERROR_SUCCESS, "Git Signer"}},
       {WholeChain, None},
       "Git Signer"},
      {"revoked", {{CRYPT_E_REVOKED, {}}}, {WholeChain}, refused + "a certificate of its chain has been revoked, "},
      {"out of reach, and the file was changed",
       {{CERT_E_REVOCATION_FAILURE, {}}, {TRUST_E_BAD_DIGEST, {}}},
       {WholeChain, None},
       refused + "the signature does not match the file's contents, "},
      {"out of reach, and an untrusted root",
       {{CERT_E_REVOCATION_FAILURE, {}}, {CERT_E_UNTRUSTEDROOT, {}}},
       {WholeChain, None},
       refused + "its certificate does not lead to a trusted root, "},
      {"not signed", {{TRUST_E_NOSIGNATURE, {}}}, {WholeChain}, refused + "the file carries no signature, "},
      {"expired", {{CERT_E_EXPIRED, {}}}, {WholeChain}, refused + "its certificate has expired or is not valid yet, "},
      {"distrusted",
       {{TRUST_E_EXPLICIT_DISTRUST, {}}},
       {WholeChain},
       refused + "its certificate is marked as distrusted, "},
      {"valid, no name", {{ERROR_SUCCESS, {}}}, {WholeChain}, refused + "its signer's certificate names no one"},
  };
  for (const auto& c : cases) {
    answers = c.answers;
    asked.clear();
    const auto signer = platform::authenticode_signer("C:\\installers\\setup.exe");
    EXPECT_EQ(asked, c.asked) << c.what;
    if (c.result.starts_with(refused)) {
      ASSERT_FALSE(signer) << c.what;
      EXPECT_TRUE(signer.error().starts_with(c.result)) << c.what << ": " << signer.error();
    } else {
      ASSERT_TRUE(signer) << c.what << ": " << signer.error();
      EXPECT_EQ(*signer, c.result) << c.what;
    }
  }
}

// The system's code in hex follows the cause.
TEST_F(Authenticode, ARefusalQuotesTheSystemsCode) {
  answers = {{CRYPT_E_REVOKED, {}}};
  const auto signer = platform::authenticode_signer("C:\\installers\\setup.exe");
  ASSERT_FALSE(signer);
  EXPECT_NE(signer.error().find("HRESULT 0x80092010"), std::string::npos) << signer.error();
}

}  // namespace
