// Fetching a vendor installer into the installer cache: a file already there and still
// genuine is used as it is; otherwise the mirror, then the official site. Nothing that fails
// verification stays in the cache.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "installer/downloader/installer_sources.hpp"

namespace mireval::installer {

// Blocks until the download has ended. Answers the cached installer's full path (cache folder
// joined with the file name), or an error text for the user.
std::expected<std::filesystem::path, std::string> download_installer(const InstallerSources& sources,
                                                                     const std::filesystem::path& cache_dir);

}  // namespace mireval::installer
