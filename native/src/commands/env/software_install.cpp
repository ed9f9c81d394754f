#include "commands/env/software_install.hpp"

#include "commands/env/package_installs.hpp"
#include "commands/env/vendor_installers.hpp"
#include "installer/downloader/download_installer.hpp"

namespace mireval::env {

std::optional<std::string> agent_npm_package(std::string_view agent) {
  if (agent == "codex") return "@openai/codex";
  if (agent == "claude") return "@anthropic-ai/claude-code";
  if (agent == "opencode") return "opencode-ai";
  return std::nullopt;
}

std::optional<std::string> npm_package_for(std::string_view software) {
  if (software == "pnpm") return "pnpm";
  return agent_npm_package(software);
}

std::expected<std::string, std::string> install_software(const std::string& software) {
  const auto cache_dir = installer::installer_cache_dir();
  if (software == "uv") return install_pip_package("uv");
  if (software == "git" || software == "git_bash") return install_git(cache_dir);
  if (software == "node" || software == "npm") return install_node_msi(cache_dir);
  if (software == "python" || software == "pip") return install_python(cache_dir);
  if (auto package = npm_package_for(software)) return install_npm_package(*package);
  return std::unexpected("Unknown software: " + software);
}

std::expected<std::string, std::string> upgrade_agent_software(const std::string& software) {
  if (auto package = agent_npm_package(software)) return upgrade_npm_package(*package);
  return std::unexpected("Unsupported agent software: " + software);
}

}  // namespace mireval::env
