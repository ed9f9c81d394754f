#include "installer/downloader/installer_sources.hpp"

#include <fmt/format.h>

#include "platform/build_settings.hpp"

namespace mireval::installer {
namespace {

std::string setting(const settings::Setting& s) { return platform::setting_value(s); }

InstallerTrust trust(const settings::Setting& sha256, const settings::Setting& signer) {
  return {setting(sha256), setting(signer)};
}

}  // namespace

InstallerSources git_installer_sources(const std::string& version) {
  const std::string file_name = fmt::format("Git-{}-64-bit.exe", version);
  const std::string tag = fmt::format("{}.windows.1", version);
  return {
      fmt::format("{}/v{}/{}", setting(settings::INSTALLER_MIRROR_URL) + "/git-for-windows", tag, file_name),
      fmt::format("{}/v{}/{}", setting(settings::GIT_OFFICIAL_URL) + "/git-for-windows/git/releases/download", tag,
                  file_name),
      file_name,
      trust(settings::GIT_INSTALLER_SHA256, settings::GIT_INSTALLER_SIGNER),
  };
}

InstallerSources node_installer_sources(const std::string& version) {
  const std::string file_name = fmt::format("node-v{}-x64.msi", version);
  return {
      fmt::format("{}/v{}/{}", setting(settings::INSTALLER_MIRROR_URL) + "/nodejs", version, file_name),
      fmt::format("{}/v{}/{}", setting(settings::NODE_OFFICIAL_URL) + "/dist", version, file_name),
      file_name,
      trust(settings::NODE_INSTALLER_SHA256, settings::NODE_INSTALLER_SIGNER),
  };
}

InstallerSources python_installer_sources(const std::string& version) {
  const std::string file_name = fmt::format("python-{}-amd64.exe", version);
  return {
      fmt::format("{}/{}/{}", setting(settings::INSTALLER_MIRROR_URL) + "/python", version, file_name),
      fmt::format("{}/{}/{}", setting(settings::PYTHON_OFFICIAL_URL) + "/ftp/python", version, file_name),
      file_name,
      trust(settings::PYTHON_INSTALLER_SHA256, settings::PYTHON_INSTALLER_SIGNER),
  };
}

platform::HttpHeaders installer_request_headers() { return {{"Accept-Encoding", "identity"}}; }

}  // namespace mireval::installer
