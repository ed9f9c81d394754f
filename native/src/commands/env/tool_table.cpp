#include "commands/env/tool_table.hpp"

#include <algorithm>

namespace mireval::tools {
namespace {

using enum Install;

constexpr Tool kTools[] = {
    {.id = "git", .label = "Git", .install = GitInstaller, .probe = Probe::Git},
    {.id = "git_bash", .install = GitInstaller, .probe = Probe::GitBash},
    {.id = "node", .label = "Node.js v22", .install = NodeInstaller, .prefetch = true, .supported_node_only = true},
    {.id = "npm", .install = NodeInstaller},
    {.id = "pnpm", .label = "pnpm", .install = NpmPackage, .package = "pnpm", .needs = "node"},
    {.id = "python", .label = "Python", .install = PythonInstaller, .probe = Probe::Python},
    {.id = "pip", .install = PythonInstaller, .probe = Probe::Pip},
    {.id = "uv", .label = "uv", .install = PipPackage, .package = "uv", .needs = "python", .probe = Probe::Uv},
    {.id = "claude",
     .label = "Claude Code",
     .install = NpmPackage,
     .package = "@anthropic-ai/claude-code",
     .needs = "node",
     .agent = true},
    {.id = "codex",
     .label = "Codex",
     .install = NpmPackage,
     .package = "@openai/codex",
     .needs = "node",
     .agent = true},
    {.id = "opencode",
     .label = "OpenCode",
     .install = NpmPackage,
     .package = "opencode-ai",
     .needs = "node",
     .agent = true},
};

}  // namespace

std::span<const Tool> all_tools() { return kTools; }

const Tool* find_tool(std::string_view id) {
  const auto* found =
      std::find_if(std::begin(kTools), std::end(kTools), [&](const Tool& tool) { return tool.id == id; });
  return found == std::end(kTools) ? nullptr : found;
}

}  // namespace mireval::tools
