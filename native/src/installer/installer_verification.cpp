#include "installer/installer_verification.hpp"

#include <map>
#include <mutex>

#include "base/ascii_case.hpp"
#include "platform/authenticode.hpp"
#include "platform/file_identity.hpp"
#include "platform/sha256.hpp"

namespace mireval::installer {
namespace {

// The files this process found genuine, with their digests, by the state they had then.
class VerifiedFiles {
 public:
  std::optional<std::string> digest_of(const std::filesystem::path& path) {
    auto identity = platform::file_identity(path);
    if (!identity) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto found = digests_.find(path.native());
    if (found == digests_.end() || found->second.first != *identity) return std::nullopt;
    return found->second.second;
  }
  void remember(const std::filesystem::path& path, const std::string& digest) {
    auto identity = platform::file_identity(path);
    if (!identity) return;
    std::lock_guard lock(mutex_);
    digests_[path.native()] = {*identity, digest};
  }

 private:
  std::mutex mutex_;
  std::map<std::filesystem::path::string_type, std::pair<platform::FileIdentity, std::string>> digests_;
};

VerifiedFiles& verified_files() {
  static VerifiedFiles files;
  return files;
}

}  // namespace

std::optional<std::string> installer_trust_gap(const InstallerTrust& trust) {
  if (trust.sha256.empty() && !platform::authenticode_available()) return "no pinned SHA-256 on this platform";
  return std::nullopt;
}

std::expected<void, std::string> verify_installer(const std::filesystem::path& path, const InstallerTrust& trust,
                                                  const std::optional<std::string>& sha256) {
  if (auto gap = installer_trust_gap(trust)) return std::unexpected(*gap);
  if (!trust.sha256.empty()) {
    std::optional<std::string> known = sha256 ? sha256 : verified_files().digest_of(path);
    auto digest = known ? std::expected<std::string, platform::OsError>(*known) : platform::sha256_file_hex(path);
    if (!digest) return std::unexpected(digest.error().text());
    if (*digest != base::ascii_lower(trust.sha256)) return std::unexpected(std::string("SHA-256 mismatch"));
    remember_installer_digest(path, *digest);
  }
  if (!platform::authenticode_available()) return {};
  auto signer = platform::authenticode_signer(path);
  if (!signer) return std::unexpected(signer.error());
  if (*signer != trust.signer) return std::unexpected("signed by " + *signer + " instead of " + trust.signer);
  return {};
}

void remember_installer_digest(const std::filesystem::path& path, const std::string& sha256) {
  verified_files().remember(path, sha256);
}

}  // namespace mireval::installer
