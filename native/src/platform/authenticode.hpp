// Authenticode signatures of Windows executables and installer packages.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace mireval::platform {

// Whether this platform checks Authenticode signatures (Windows only).
bool authenticode_available();

// The display name of the signer of a file whose Authenticode signature is valid (the
// signature matches the file and its certificate chains to a trusted root); otherwise the error
// "no valid Authenticode signature".
std::expected<std::string, std::string> authenticode_signer(const std::filesystem::path& path);

}  // namespace mireval::platform
