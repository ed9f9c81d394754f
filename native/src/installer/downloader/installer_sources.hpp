// Where the vendor installers of Git for Windows, Node.js and Python are fetched from: the
// domestic mirror first, the vendor's official site second, and what the file must be.
#pragma once

#include <string>

#include "installer/installer_verification.hpp"
#include "platform/http_client.hpp"

namespace mireval::installer {

struct InstallerSources {
  std::string primary_url;   // on the mirror; tried first
  std::string fallback_url;  // on the vendor's official site; tried second
  std::string file_name;     // names the cached file and its ".part" file
  InstallerTrust trust;
};

// Each takes the version ("2.54.0", "22.14.0", "3.13.13"); the origins, pins and signers are
// build settings.
InstallerSources git_installer_sources(const std::string& version);
InstallerSources node_installer_sources(const std::string& version);
InstallerSources python_installer_sources(const std::string& version);

// The default headers of every download request: Accept-Encoding: identity only, so the file
// arrives byte for byte as the server stores it.
platform::HttpHeaders installer_request_headers();

}  // namespace mireval::installer
