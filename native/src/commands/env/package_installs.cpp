#include "commands/env/package_installs.hpp"

#include <fmt/format.h>

#include <functional>
#include <string_view>
#include <vector>

#include "commands/env/command_output.hpp"
#include "commands/env/mirror_lists.hpp"
#include "commands/env/path_upkeep.hpp"
#include "commands/env/probes.hpp"
#include "commands/shared/hidden_run.hpp"

namespace mireval::env {
namespace {

// The command line of one attempt through one mirror.
using MirrorCommand = std::function<std::vector<std::string>(const std::string& mirror)>;

std::string attempt_failure(const std::string& mirror, const platform::ProcessOutput& output) {
  const std::string details = command_output_text(output);
  return fmt::format("{} (exit code {}){}", mirror, output.exit_code, details.empty() ? "" : ": " + details);
}

std::string failed_pass_text(std::string_view headline, const std::vector<std::string>& attempts) {
  std::string text = fmt::format("{} Tried domestic mirrors:", headline);
  for (const auto& attempt : attempts) text += "\n- " + attempt;
  return text;
}

std::string pip_success(const std::string& package, const std::string& index) {
  return fmt::format("Successfully installed pip package: {} via {}", package, index);
}

// The arguments after "cmd" of each kind of attempt.
std::vector<std::string> npm_install_args(const std::string& package, const std::string& registry) {
  return {"/C", "npm", "install", "-g", package, "--registry=" + registry};
}

std::vector<std::string> pip_install_args(const std::string& package, const std::string& index) {
  return {"/C", "pip", "install", package, "-i", index};
}

std::vector<std::string> python_pip_install_args(const std::string& package, const std::string& index) {
  return {"/C", "python", "-m", "pip", "install", package, "-i", index};
}

// Runs "cmd" with the command line of each mirror in order and answers the mirror through which
// it ended with exit code 0. Failing that, the error text is `headline`, " Tried domestic
// mirrors:" and one "- " line per attempt, in mirror order.
std::expected<std::string, std::string> run_mirror_pass(const std::vector<std::string>& mirrors,
                                                        const MirrorCommand& command, std::string_view headline) {
  std::vector<std::string> attempts;
  for (const auto& mirror : mirrors) {
    auto output = commands::run_hidden("cmd", command(mirror));
    if (!output) {
      attempts.push_back(fmt::format("{}: {}", mirror, output.error().text()));
      continue;
    }
    if (output->exit_code == 0) return mirror;
    attempts.push_back(attempt_failure(mirror, *output));
  }
  return std::unexpected(failed_pass_text(headline, attempts));
}

}  // namespace

std::expected<std::string, std::string> install_npm_package(const std::string& package) {
  auto registry = run_mirror_pass(
      npm_registry_mirrors(), [&](const std::string& mirror) { return npm_install_args(package, mirror); },
      fmt::format("npm install -g {} failed with all configured domestic mirrors.", package));
  if (!registry) return std::unexpected(registry.error());
  return fmt::format("Successfully installed npm package: {} via {}", package, *registry);
}

std::expected<std::string, std::string> install_pip_package(const std::string& package) {
  const auto indexes = pypi_index_mirrors();
  auto index = run_mirror_pass(
      indexes, [&](const std::string& mirror) { return pip_install_args(package, mirror); },
      fmt::format("pip install {} failed with all configured domestic mirrors.", package));
  if (index) return add_python_scripts_to_user_path(pip_success(package, *index));

  auto fallback = run_mirror_pass(
      indexes, [&](const std::string& mirror) { return python_pip_install_args(package, mirror); },
      fmt::format("python -m pip install {} failed with all configured domestic mirrors.", package));
  if (fallback) return add_python_scripts_to_user_path(pip_success(package, *fallback));
  return std::unexpected(fmt::format("{}\npython -m pip fallback also failed:\n{}", index.error(), fallback.error()));
}

std::expected<std::string, std::string> upgrade_npm_package(const std::string& package) {
  if (!probe_tool("npm").installed) {
    return std::unexpected(
        std::string("npm is required before upgrading Agent software. Please install Node.js first."));
  }
  return install_npm_package(package);
}

}  // namespace mireval::env
