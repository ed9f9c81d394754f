// The trust call of the Authenticode check, replaceable by a test: no file a test can make
// carries a revoked certificate, and no test machine can be made to fail a revocation check.
// Production code never changes it.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace mireval::platform {

// Whether the trust call checks the revocation of every certificate of the chain but the root,
// or none.
enum class RevocationCheck { WholeChain, None };

// What the trust call answered: its status, and with ERROR_SUCCESS the signer's display name.
struct TrustAnswer {
  LONG status = ERROR_SUCCESS;
  std::string signer;
};

struct AuthenticodeSteps {
  // nullptr: the system's WinVerifyTrust.
  TrustAnswer (*verify)(const std::filesystem::path& path, RevocationCheck revocation) = nullptr;
};

// The steps in use; a test puts back what it found.
AuthenticodeSteps& authenticode_steps();

}  // namespace mireval::platform
