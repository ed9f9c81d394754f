// The batch installation: tasks in dependency layers, one worker thread per task to install,
// one lock per task kind (so npm installs, pip installs and vendor installers each run one at a
// time while different kinds overlap), the Node.js installer fetched ahead on a thread of its
// own, and every step reported as "env-install-progress" while it happens.
#pragma once

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_handle.hpp"
#include "commands/env/batch_tasks.hpp"
#include "commands/env/environment_check.hpp"

namespace mireval::env {

// The event each step of the batch is reported as.
inline constexpr std::string_view kInstallProgressEvent = "env-install-progress";

// A task's stage in that event.
enum class InstallStage { Queued, Downloading, Downloaded, Installing, Done, Failed, Skipped };

// Every stage, in the order of the enum; the page knows exactly these.
inline constexpr InstallStage kInstallStages[] = {
    InstallStage::Queued, InstallStage::Downloading, InstallStage::Downloaded, InstallStage::Installing,
    InstallStage::Done,   InstallStage::Failed,      InstallStage::Skipped,
};

// The stage as the event spells it: "queued", "downloading", ...
std::string_view stage_name(InstallStage stage);

struct InstallProgressEvent {
  std::string task_id;
  std::string label;
  std::string stage;  // a stage_name
  std::string message;
};

// {"taskId", "label", "stage", "message"}, in this order.
nlohmann::ordered_json to_json(const InstallProgressEvent& event);

using StepAnswer = std::expected<std::string, std::string>;

// What the scheduler does for each task; a step may throw, which counts as its thread ending
// abnormally.
struct BatchSteps {
  std::function<bool(std::string_view id)> needs_install;
  std::function<StepAnswer(const BatchInstallTask&)> prefetch;  // downloads the installer only
  std::function<StepAnswer(const BatchInstallTask&)> install;
  std::function<void()> refresh_path;  // after every layer
  ThreadStarter start_thread = env::start_thread;
};

// Schedules `tasks` (in plan order) and answers the log lines; an error only for a plan that
// names an unknown dependency or holds a cycle, before anything is sent or started. Every
// thread started is joined before it answers.
std::expected<std::vector<std::string>, std::string> run_batch(const std::vector<BatchInstallTask>& tasks, bool force,
                                                               const commands::AppHandle& app, const BatchSteps& steps);

// The body of install_all_software: the plan's tasks through the real steps.
std::expected<std::vector<std::string>, std::string> install_all_software(const commands::AppHandle& app, bool force);

}  // namespace mireval::env
