// The bodies of install_software and upgrade_agent_software: one tool by its software id, one
// agent's npm package again.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace mireval::env {

// The npm package of an agent name ("claude", "codex", "opencode"), compared exactly.
std::optional<std::string> agent_npm_package(std::string_view agent);
// The global npm package of a software id that comes as one: pnpm or an agent.
std::optional<std::string> npm_package_for(std::string_view software);

// git/git_bash, node/npm and python/pip through their vendor installers; uv through pip; pnpm
// and the agents through npm. "Unknown software: {}" for any other id.
std::expected<std::string, std::string> install_software(const std::string& software);

// claude, codex or opencode through npm again, npm present; "Unsupported agent software: {}"
// for any other name, with nothing run.
std::expected<std::string, std::string> upgrade_agent_software(const std::string& software);

}  // namespace mireval::env
