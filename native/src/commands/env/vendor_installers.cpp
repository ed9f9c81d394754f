#include "commands/env/vendor_installers.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/text.hpp"
#include "commands/env/command_output.hpp"
#include "commands/shared/app_paths.hpp"
#include "commands/shared/hidden_run.hpp"
#include "installer/downloader/download_installer.hpp"
#include "installer/installer_verification.hpp"
#include "platform/path_text.hpp"

namespace mireval::env {
namespace {

constexpr std::string_view kGitVersion = "2.54.0";
constexpr std::string_view kNodeVersion = "22.14.0";
constexpr std::string_view kPythonVersion = "3.13.13";

namespace fs = std::filesystem;

// Windows Installer: installed, and the machine must restart (3010) or is restarting (1641).
constexpr std::int32_t kRestartRequired = 3010;
constexpr std::int32_t kRestartInitiated = 1641;
constexpr std::string_view kRestartNote = " (restart required)";

std::string node_msi_hint(std::int32_t exit_code) {
  switch (exit_code) {
    case 1618: return "Another Windows Installer operation is already running. Wait for it to finish, then retry.";
    case 1603:
      return "Node.js MSI returned 1603. Close running node/npm processes, make sure the app is running as "
             "administrator, and check the MSI log for the exact Windows Installer reason.";
    default: return "Node.js MSI installation failed. Check the MSI log for the exact Windows Installer reason.";
  }
}

std::vector<std::string> msiexec_args(const std::string& msi, std::string_view mode, const std::string& log) {
  return {"/i", msi, std::string(mode), "/norestart", "/L*v", log, "ADDLOCAL=ALL"};
}

installer::InstallerSources git_sources() { return installer::git_installer_sources(std::string(kGitVersion)); }

installer::InstallerSources node_sources() { return installer::node_installer_sources(std::string(kNodeVersion)); }

installer::InstallerSources python_sources() {
  return installer::python_installer_sources(std::string(kPythonVersion));
}

}  // namespace

std::optional<installer::InstallerSources> installer_sources_for(tools::Install install) {
  switch (install) {
    case tools::Install::GitInstaller: return git_sources();
    case tools::Install::NodeInstaller: return node_sources();
    case tools::Install::PythonInstaller: return python_sources();
    case tools::Install::NpmPackage:
    case tools::Install::PipPackage: break;
  }
  return std::nullopt;
}

std::expected<fs::path, std::string> ready_installer(const installer::InstallerSources& sources,
                                                     const fs::path& cache_dir, bool executable) {
  auto path = installer::download_installer(sources, cache_dir);
  if (!path) return std::unexpected(path.error());
  // The cache may have changed since the download checked the file. A file unchanged since a
  // check of this process is not read again (the verification remembers its state); the mode
  // change below comes after it, since it counts as a change of the file's state.
  if (auto verified = installer::verify_installer(*path, sources.trust); !verified) {
    return std::unexpected(
        fmt::format("Installer verification failed for {}: {}", sources.file_name, verified.error()));
  }
  if (executable) {
    std::error_code ec;
    fs::permissions(*path, fs::perms::owner_exec, fs::perm_options::add, ec);
    if (ec) {
      return std::unexpected(fmt::format("Failed to make installer {} executable: {}", platform::path_text(*path),
                                         platform::os_error(ec).text()));
    }
  }
  return path;
}

fs::path node_msi_log_path(const fs::path& msi) {
  const fs::path stem = msi.stem();
  const std::string text = platform::path_text(stem);
  const bool usable = !text.empty() && platform::path_from_text(text) == stem;
  return commands::app_data_dir() / "logs" / fmt::format("node-msi-{}.log", usable ? text : "installer");
}

std::expected<std::string, std::string> install_git(const fs::path& cache_dir, const InstallerRunner& run_installer) {
  auto installer = ready_installer(git_sources(), cache_dir, true);
  if (!installer) return std::unexpected(installer.error());
  const std::string path = platform::path_text(*installer);

  const std::vector<std::vector<std::string>> attempts{{"/VERYSILENT"}, {"/SILENT"}, {"/quiet"}, {}};
  std::optional<platform::ProcessOutput> last;
  for (const auto& args : attempts) {
    auto run = run_installer(path, args);
    if (!run) return std::unexpected(fmt::format("Failed to run installer {}: {}", path, run.error().text()));
    if (run->exit_code == 0) return fmt::format("Successfully installed EXE: {}", path);
    last = std::move(*run);
  }
  return std::unexpected(fmt::format("EXE installation failed (exit code {}): {}", last->exit_code,
                                     base::decode_utf8_lossy(last->stderr_bytes)));
}

std::expected<std::string, std::string> install_node_msi(const fs::path& cache_dir,
                                                         const InstallerRunner& run_installer) {
  auto installer = ready_installer(node_sources(), cache_dir, false);
  if (!installer) return std::unexpected(installer.error());
  const std::string msi = platform::path_text(*installer);

  const fs::path log_path = node_msi_log_path(*installer);
  const std::string log = platform::path_text(log_path);
  std::error_code ec;
  fs::create_directories(log_path.parent_path(), ec);
  if (ec) {
    return std::unexpected(fmt::format("Failed to create installer log directory: {}", platform::os_error(ec).text()));
  }

  std::int32_t last_code = 0;
  std::string last_details;
  for (std::string_view mode : {"/quiet", "/passive"}) {
    auto run = run_installer("msiexec", msiexec_args(msi, mode, log));
    if (!run) return std::unexpected(fmt::format("Failed to run msiexec: {}", run.error().text()));
    const std::string success = fmt::format("Successfully installed Node.js MSI: {} (log: {})", msi, log);
    if (run->exit_code == 0) return success;
    if (run->exit_code == kRestartRequired || run->exit_code == kRestartInitiated) {
      return success + std::string(kRestartNote);
    }
    last_code = run->exit_code;
    last_details = command_output_text(*run);
  }
  return std::unexpected(fmt::format("Node.js MSI installation failed (exit code {}). {} Log: {}{}", last_code,
                                     node_msi_hint(last_code), log,
                                     last_details.empty() ? "" : " Details: " + last_details));
}

std::expected<std::string, std::string> install_python(const fs::path& cache_dir,
                                                       const InstallerRunner& run_installer) {
  auto installer = ready_installer(python_sources(), cache_dir, true);
  if (!installer) return std::unexpected(installer.error());
  const std::string path = platform::path_text(*installer);

  auto run = run_installer(path, {"/quiet", "InstallAllUsers=1", "PrependPath=1", "Include_pip=1"});
  if (!run) return std::unexpected(fmt::format("Failed to run Python installer: {}", run.error().text()));
  const std::string success = fmt::format("Successfully installed Python: {}", path);
  if (run->exit_code == 0) return success;
  if (run->exit_code == kRestartRequired) return success + std::string(kRestartNote);
  return std::unexpected(fmt::format("Python installation failed (exit code {}): {}", run->exit_code,
                                     base::decode_utf8_lossy(run->stderr_bytes)));
}

}  // namespace mireval::env
