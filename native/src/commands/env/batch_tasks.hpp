// The tasks a batch installation knows, and their order: layers of tasks whose dependencies
// all lie in earlier layers.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/env/tool_table.hpp"

namespace mireval::env {

// Chooses the lock a task's worker holds while it installs: one kind installs one at a time.
enum class BatchInstallKind { Installer, NpmPackage, PipPackage };

struct BatchInstallTask {
  std::string id;     // the software id
  std::string label;  // shown in events and log lines
  std::vector<std::string> dependencies;
  BatchInstallKind kind;
  bool prefetch = false;  // its installer is downloaded before the first layer
};

// The task of every tool with a batch label (git, node, python, uv, pnpm, codex, claude,
// opencode); none for any other id.
std::optional<BatchInstallTask> batch_task_for(std::string_view id);

// The ids of the tasks layer by layer, each layer in task order. Errors: "Batch install task {}
// depends on unknown task {}" for a dependency outside the list, "Batch install task dependency
// cycle detected" when no pending task can go next.
std::expected<std::vector<std::vector<std::string>>, std::string> batch_layers(
    const std::vector<BatchInstallTask>& tasks);

// The ids of the tasks that cannot run because a dependency failed or is itself blocked.
std::vector<std::string> blocked_tasks(const std::vector<BatchInstallTask>& tasks,
                                       const std::vector<std::string>& failed);

}  // namespace mireval::env
