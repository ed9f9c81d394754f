#include "commands/env/batch_tasks.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace mireval::env {
namespace {

bool holds(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The lock kind of a way of installing: the three vendor installers share one.
BatchInstallKind batch_kind(tools::Install install) {
  switch (install) {
    case tools::Install::NpmPackage: return BatchInstallKind::NpmPackage;
    case tools::Install::PipPackage: return BatchInstallKind::PipPackage;
    case tools::Install::GitInstaller:
    case tools::Install::NodeInstaller:
    case tools::Install::PythonInstaller: break;
  }
  return BatchInstallKind::Installer;
}

// True when none of the task's dependencies is pending.
bool deps_ready(const BatchInstallTask& task, const std::vector<std::string>& pending) {
  return std::none_of(task.dependencies.begin(), task.dependencies.end(),
                      [&](const std::string& dependency) { return holds(pending, dependency); });
}

}  // namespace

std::optional<BatchInstallTask> batch_task_for(std::string_view id) {
  const tools::Tool* tool = tools::find_tool(id);
  if (!tool || !tools::has_batch_task(*tool)) return std::nullopt;
  std::vector<std::string> dependencies;
  if (!tool->needs.empty()) dependencies.emplace_back(tool->needs);
  return BatchInstallTask{std::string(tool->id), std::string(tool->label), std::move(dependencies),
                          batch_kind(tool->install), tool->prefetch};
}

std::expected<std::vector<std::vector<std::string>>, std::string> batch_layers(
    const std::vector<BatchInstallTask>& tasks) {
  std::vector<std::string> pending;
  for (const auto& task : tasks) pending.push_back(task.id);
  for (const auto& task : tasks) {
    for (const auto& dependency : task.dependencies) {
      if (!holds(pending, dependency)) {
        return std::unexpected(fmt::format("Batch install task {} depends on unknown task {}", task.id, dependency));
      }
    }
  }

  std::vector<std::vector<std::string>> layers;
  while (!pending.empty()) {
    std::vector<std::string> layer;
    for (const auto& task : tasks) {
      if (holds(pending, task.id) && deps_ready(task, pending)) layer.push_back(task.id);
    }
    if (layer.empty()) return std::unexpected(std::string("Batch install task dependency cycle detected"));
    std::erase_if(pending, [&](const std::string& id) { return holds(layer, id); });
    layers.push_back(std::move(layer));
  }
  return layers;
}

std::vector<std::string> blocked_tasks(const std::vector<BatchInstallTask>& tasks,
                                       const std::vector<std::string>& failed) {
  std::vector<std::string> blocked;
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& task : tasks) {
      if (holds(failed, task.id) || holds(blocked, task.id)) continue;
      const bool stopped = std::any_of(task.dependencies.begin(), task.dependencies.end(),
                                       [&](const std::string& d) { return holds(failed, d) || holds(blocked, d); });
      if (stopped) {
        blocked.push_back(task.id);
        grew = true;
      }
    }
  }
  return blocked;
}

}  // namespace mireval::env
