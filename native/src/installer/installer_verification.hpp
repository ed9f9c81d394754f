// Checking a downloaded installer before it is used.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace mireval::installer {

// What a genuine installer looks like.
struct InstallerTrust {
  std::string sha256;  // pinned digest, hexadecimal; empty: no pin
  std::string signer;  // the Authenticode signer's name that the installer must carry
};

// The reason an installer with this trust can never pass on this platform: "no pinned
// SHA-256 on this platform" where there is neither a pin nor Authenticode. None otherwise.
std::optional<std::string> installer_trust_gap(const InstallerTrust& trust);

// Passes when the pin (if any) matches and, where Authenticode exists, the file carries a valid
// signature by `trust.signer`. The error is the reason: "SHA-256 mismatch", "no valid
// Authenticode signature", "signed by {} instead of {}", "no pinned SHA-256 on this platform",
// or the system's error text when the file cannot be read. `sha256` is the file's digest when
// the caller computed it while the bytes arrived; without it the file is read for it, unless
// this process already verified the file in exactly its present state (see file_identity.hpp):
// a check right before an installer starts then costs no second pass over the file.
std::expected<void, std::string> verify_installer(const std::filesystem::path& path, const InstallerTrust& trust,
                                                  const std::optional<std::string>& sha256 = std::nullopt);

// Records the SHA-256 of the file at `path` in its present state, for the next check of it:
// for a verified download that has just been moved to its place (the move changes its state).
void remember_installer_digest(const std::filesystem::path& path, const std::string& sha256);

}  // namespace mireval::installer
