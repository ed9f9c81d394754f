#include "commands/env/software_install.hpp"

#include "commands/env/package_installs.hpp"
#include "commands/env/vendor_installers.hpp"
#include "commands/shared/app_paths.hpp"
#include "commands/env/tool_table.hpp"

namespace mireval::env {
namespace {

// Its vendor installer (with the installer cache folder), or its package through the mirror
// lists.
std::expected<std::string, std::string> install_tool(const tools::Tool& tool, const std::filesystem::path& cache_dir) {
  switch (tool.install) {
    case tools::Install::GitInstaller: return install_git(cache_dir);
    case tools::Install::NodeInstaller: return install_node_msi(cache_dir);
    case tools::Install::PythonInstaller: return install_python(cache_dir);
    case tools::Install::NpmPackage: return install_npm_package(std::string(tool.package));
    case tools::Install::PipPackage: return install_pip_package(std::string(tool.package));
  }
  return std::unexpected("Unknown software: " + std::string(tool.id));
}

}  // namespace

std::expected<std::string, std::string> install_software(const std::string& software) {
  const auto cache_dir = commands::installer_cache_dir();
  const tools::Tool* tool = tools::find_tool(software);
  if (!tool) return std::unexpected("Unknown software: " + software);
  return install_tool(*tool, cache_dir);
}

std::expected<std::string, std::string> upgrade_agent_software(const std::string& software) {
  const tools::Tool* tool = tools::find_tool(software);
  if (!tool || !tool->agent) return std::unexpected("Unsupported agent software: " + software);
  return upgrade_npm_package(std::string(tool->package));
}

}  // namespace mireval::env
