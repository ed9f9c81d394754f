// Authenticode signatures of Windows executables and installer packages.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace mireval::platform {

// Whether this platform checks Authenticode signatures (Windows only).
bool authenticode_available();

// The display name of the signer of a file whose Authenticode signature is valid (the
// signature matches the file and its certificate chains to a trusted root, none of its
// certificates revoked); otherwise the error "no valid Authenticode signature", on Windows
// followed by ": " and the cause with the system's code. A revocation that cannot be checked
// (no revocation server within reach) does not refuse a signature that is valid otherwise.
std::expected<std::string, std::string> authenticode_signer(const std::filesystem::path& path);

}  // namespace mireval::platform
