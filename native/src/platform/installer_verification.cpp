#include "platform/installer_verification.hpp"

#include "platform/authenticode.hpp"
#include "platform/sha256.hpp"

namespace mireval::platform {
namespace {

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::optional<std::string> installer_trust_gap(const InstallerTrust& trust) {
  if (trust.sha256.empty() && !authenticode_available()) return "no pinned SHA-256 on this platform";
  return std::nullopt;
}

std::expected<void, std::string> verify_installer(const std::filesystem::path& path, const InstallerTrust& trust,
                                                  const std::optional<std::string>& sha256) {
  if (auto gap = installer_trust_gap(trust)) return std::unexpected(*gap);
  if (!trust.sha256.empty()) {
    auto digest = sha256 ? std::expected<std::string, OsError>(*sha256) : sha256_file_hex(path);
    if (!digest) return std::unexpected(digest.error().text());
    if (*digest != ascii_lower(trust.sha256)) return std::unexpected(std::string("SHA-256 mismatch"));
  }
  if (!authenticode_available()) return {};
  auto signer = authenticode_signer(path);
  if (!signer) return std::unexpected(signer.error());
  if (*signer != trust.signer) return std::unexpected("signed by " + *signer + " instead of " + trust.signer);
  return {};
}

}  // namespace mireval::platform
