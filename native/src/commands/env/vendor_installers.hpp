// The vendor installers of Git for Windows, Node.js and Python: each fetches its fixed version
// into the installer cache, checks the file once more right before it starts it, runs it
// unattended and answers one line of result or an error text.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/shared/hidden_run.hpp"
#include "commands/env/tool_table.hpp"
#include "installer/downloader/installer_sources.hpp"

namespace mireval::env {

// Starts an installer and waits for it; run_hidden, or a fake in tests (exit codes above 255
// exist only on Windows).
using InstallerRunner =
    std::function<std::expected<platform::ProcessOutput, platform::OsError>(std::string, std::vector<std::string>)>;

// The sources of the vendor installer of this way of installing; none for a package.
std::optional<installer::InstallerSources> installer_sources_for(tools::Install install);

// The cached installer, downloaded when it is not there yet, then checked against its trust
// right before the caller runs it; `executable`: made executable for its owner first.
std::expected<std::filesystem::path, std::string> ready_installer(const installer::InstallerSources& sources,
                                                                  const std::filesystem::path& cache_dir,
                                                                  bool executable);

// "node-msi-{stem}.log" in the folder "logs" of the application data folder; the stem is
// "installer" when the MSI path has none that is valid Unicode.
std::filesystem::path node_msi_log_path(const std::filesystem::path& msi);

// The installer with "/VERYSILENT", "/SILENT", "/quiet", then no switch, until one run ends
// with exit code 0.
std::expected<std::string, std::string> install_git(const std::filesystem::path& cache_dir,
                                                    const InstallerRunner& run = commands::run_hidden);

// msiexec /i with /quiet, then with /passive; both runs log to node_msi_log_path. Exit codes
// 3010 and 1641 mean installed, with a restart still to come.
std::expected<std::string, std::string> install_node_msi(const std::filesystem::path& cache_dir,
                                                         const InstallerRunner& run = commands::run_hidden);

// One unattended run for all users, with pip, prepending to Path. Exit code 3010 means
// installed, with a restart still to come.
std::expected<std::string, std::string> install_python(const std::filesystem::path& cache_dir,
                                                       const InstallerRunner& run = commands::run_hidden);

}  // namespace mireval::env
