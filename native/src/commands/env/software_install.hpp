// The bodies of install_software and upgrade_agent_software: one tool by its software id, one
// agent's npm package again.
#pragma once

#include <expected>
#include <string>

namespace mireval::env {

// The install of the tool with this id: git/git_bash, node/npm and python/pip through their
// vendor installers; uv through pip; pnpm and the agents through npm. "Unknown software: {}"
// for any other id.
std::expected<std::string, std::string> install_software(const std::string& software);

// claude, codex or opencode through npm again, npm present; "Unsupported agent software: {}"
// for any other name, with nothing run.
std::expected<std::string, std::string> upgrade_agent_software(const std::string& software);

}  // namespace mireval::env
