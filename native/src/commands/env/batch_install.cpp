/*
 * Installs a set of tools on worker threads, layer by layer in the order batch_layers gives.
 * run_batch first downloads the installers and waits for them, then starts a thread for each task
 * of a layer that is due, joins them all and refreshes the path before the next layer. Workers
 * hand back their result through a slot that is read only after the join, so the log and the list
 * of failures belong to the calling thread alone. Tasks of one kind share a KindLock and take
 * turns, while different kinds may run side by side.
 */
#include "commands/env/batch_install.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "commands/env/path_upkeep.hpp"
#include "commands/env/probes.hpp"
#include "commands/env/software_install.hpp"
#include "commands/env/vendor_installers.hpp"
#include "commands/shared/app_paths.hpp"
#include "commands/env/tool_table.hpp"
#include "installer/downloader/download_installer.hpp"
#include "platform/path_text.hpp"

namespace mireval::env {
namespace {

// A kind's lock. `failed` remembers an install step of that kind that ended abnormally while
// holding it: later workers of that kind in the same call do not install.
struct KindLock {
  std::mutex mutex;
  bool failed = false;
};

// An exception leaving here would end a worker before it stored its answer, and the task would
// count as ended abnormally.
void send(const commands::AppHandle& app, const BatchInstallTask& task, InstallStage stage, std::string_view message) {
  try {
    app.emit(std::string(kInstallProgressEvent),
             to_json({task.id, task.label, std::string(stage_name(stage)), std::string(message)}));
  } catch (...) {
    // The page misses one step; the installation goes on.
  }
}

bool holds(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The id has to belong to one of `tasks`, since the search result is dereferenced at once. The
// reference points into `tasks`.
const BatchInstallTask& task_of(const std::vector<BatchInstallTask>& tasks, std::string_view id) {
  return *std::find_if(tasks.begin(), tasks.end(), [&](const BatchInstallTask& task) { return task.id == id; });
}

std::string prefetch_warning(const BatchInstallTask& task, const std::string& error) {
  return fmt::format("[WARN] {} Download prefetch failed: {}. Install step will retry.", task.label, error);
}

// Runs on its own thread; the log line lands in `line`, which stays empty if the step throws.
void installer_prefetch_worker(const BatchInstallTask& task, const commands::AppHandle& app, const BatchSteps& steps,
                               std::optional<std::string>& line) {
  const StepAnswer answer = steps.prefetch(task);
  if (!answer) {
    // No event goes out for a failed download: it shows only in the log and does not stop the
    // install step.
    line = prefetch_warning(task, answer.error());
    return;
  }
  send(app, task, InstallStage::Downloaded, *answer);
  line = fmt::format("[OK] {} download: {}", task.label, *answer);
}

// The install step, under the kind's lock; none when the step threw.
std::optional<StepAnswer> install_holding_lock(const BatchInstallTask& task, const commands::AppHandle& app,
                                               const BatchSteps& steps, KindLock& lock) {
  std::lock_guard guard(lock.mutex);
  // This is an ordinary failure answer, so the task gets its Failed event and joins run_batch's
  // list of failures.
  if (lock.failed) return StepAnswer(std::unexpected(std::string("Install lock was poisoned")));
  send(app, task, InstallStage::Installing, "Installing");
  try {
    return steps.install(task);
  } catch (...) {
    // The guard is still held here, so a waiting worker of the same kind sees the flag as soon as
    // it gets the lock.
    lock.failed = true;
    return std::nullopt;
  }
}

// Runs on its own thread; the answer lands in `answer`, which stays empty if the step throws.
void batch_install_worker(const BatchInstallTask& task, const commands::AppHandle& app, const BatchSteps& steps,
                          KindLock& lock, std::optional<StepAnswer>& answer) {
  std::optional<StepAnswer> result = install_holding_lock(task, app, steps, lock);
  // A step that threw sends no Done or Failed event; run_batch logs it from the empty slot.
  if (!result) return;
  if (*result) {
    send(app, task, InstallStage::Done, **result);
  } else {
    send(app, task, InstallStage::Failed, result->error());
  }
  answer = std::move(result);
}

// A worker thread together with the place for its result, or the reason it did not start. `Slot`
// is an optional in both uses, and one still empty after the join means that the job threw.
template <typename Slot>
struct Started {
  std::string id;
  std::optional<std::thread> thread;  // none when it could not be started
  // Shared with the thread's job, so the address the job writes to stays the same when this object
  // moves into a vector.
  std::shared_ptr<Slot> slot = std::make_shared<Slot>();
  std::string start_error;

  explicit Started(std::string task_id) : id(std::move(task_id)) {}
  Started(Started&&) = default;
  // Move assignment is ruled out because overwriting a joinable std::thread calls std::terminate.
  Started& operator=(Started&&) = delete;
  // Even when the command stops early, no thread it started outlives it unjoined.
  ~Started() {
    // The joinable check covers a thread already joined and a moved-from object, whose optional
    // still holds an emptied std::thread.
    if (thread && thread->joinable()) thread->join();
  }
};

// Starts `job(slot)` on a thread of its own; whatever it throws stays on that thread.
template <typename Slot, typename Job>
Started<Slot> start_worker(const BatchSteps& steps, std::string id, Job job) {
  Started<Slot> started(std::move(id));
  auto thread = steps.start_thread([slot = started.slot, job = std::move(job)]() mutable {
    // An exception that left a thread's function would end the whole process through
    // std::terminate.
    try {
      job(*slot);
    } catch (...) {
      // The slot stays empty: the caller reports the thread as ended abnormally.
    }
  });
  if (thread) {
    started.thread = std::move(*thread);
  } else {
    started.start_error = "Failed to start install thread: " + thread.error().text();
  }
  return started;
}

// The log line of the prefetch, once its thread has ended.
std::vector<std::string> run_prefetches(const std::vector<BatchInstallTask>& tasks, bool force,
                                        const commands::AppHandle& app, const BatchSteps& steps) {
  std::vector<Started<std::optional<std::string>>> prefetches;
  for (const auto& task : tasks) {
    // With `force` the needs_install step is not asked at all, and installers are fetched for
    // tools already present too.
    if (!task.prefetch || !(force || steps.needs_install(task.id))) continue;
    send(app, task, InstallStage::Downloading, "Downloading installer");
    // The job takes its own copies of the task, app and steps rather than references into this
    // call.
    prefetches.push_back(start_worker<std::optional<std::string>>(
        steps, task.id,
        [task, app, steps](std::optional<std::string>& line) { installer_prefetch_worker(task, app, steps, line); }));
  }
  std::vector<std::string> log;
  // Joined in starting order, so the log follows the order of `tasks` and not the order in which
  // downloads finish.
  for (auto& prefetch : prefetches) {
    const BatchInstallTask& task = task_of(tasks, prefetch.id);
    if (!prefetch.thread) {
      log.push_back(prefetch_warning(task, prefetch.start_error));
      continue;
    }
    prefetch.thread->join();
    log.push_back(prefetch.slot->value_or("[WARN] Installer download prefetch panicked"));
  }
  return log;
}

// "Downloaded installer: {}" for the installer of git, node or python.
StepAnswer prefetch_installer(const BatchInstallTask& task, const std::filesystem::path& cache_dir) {
  const tools::Tool* tool = tools::find_tool(task.id);
  const auto sources = tool ? installer_sources_for(tool->install) : std::nullopt;
  if (!sources) return std::unexpected(fmt::format("Batch install task {} has no installer to download", task.id));
  auto path = installer::download_installer(*sources, cache_dir);
  if (!path) return std::unexpected(path.error());
  return "Downloaded installer: " + platform::path_text(*path);
}

// The same install step as install_software of the task's id.
StepAnswer run_batch_task(const BatchInstallTask& task) { return install_software(task.id); }

// The real steps: needs_install, prefetch_installer, run_batch_task, refresh_process_path.
BatchSteps default_batch_steps(const std::filesystem::path& cache_dir) {
  BatchSteps steps;
  steps.needs_install = needs_install;
  steps.prefetch = [cache_dir](const BatchInstallTask& task) { return prefetch_installer(task, cache_dir); };
  steps.install = run_batch_task;
  steps.refresh_path = refresh_process_path;
  return steps;
}

// "node" always; "claude" too when Claude Code must be installed and neither Codex nor OpenCode
// is installed.
std::vector<std::string> batch_plan() {
  std::vector<std::string> plan{"node"};
  // The two probes run only if Claude Code must be installed. With claude missing and codex
  // present the plan is just "node".
  if (needs_install("claude") && !probe_tool("codex").installed && !probe_tool("opencode").installed) {
    plan.push_back("claude");
  }
  return plan;
}

}  // namespace

std::string_view stage_name(InstallStage stage) {
  switch (stage) {
    case InstallStage::Queued: return "queued";
    case InstallStage::Downloading: return "downloading";
    case InstallStage::Downloaded: return "downloaded";
    case InstallStage::Installing: return "installing";
    case InstallStage::Done: return "done";
    case InstallStage::Failed: return "failed";
    case InstallStage::Skipped: break;
  }
  return "skipped";
}

nlohmann::ordered_json to_json(const InstallProgressEvent& event) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["taskId"] = event.task_id;
  json["label"] = event.label;
  json["stage"] = event.stage;
  json["message"] = event.message;
  return json;
}

// Only a failure of batch_layers is returned as an error, before any event is sent. Failed and
// skipped installations are lines in the returned log, so a value does not mean that every tool
// was installed.
std::expected<std::vector<std::string>, std::string> run_batch(const std::vector<BatchInstallTask>& tasks, bool force,
                                                               const commands::AppHandle& app,
                                                               const BatchSteps& steps) {
  auto layers = batch_layers(tasks);
  if (!layers) return std::unexpected(layers.error());

  // The locks last for one call, so a kind marked failed starts afresh in the next. They are all
  // made before a worker starts.
  std::map<BatchInstallKind, std::shared_ptr<KindLock>> locks;
  for (const auto& task : tasks) {
    if (!locks.contains(task.kind)) locks[task.kind] = std::make_shared<KindLock>();
  }

  for (const auto& task : tasks) send(app, task, InstallStage::Queued, "Waiting to install");
  std::vector<std::string> log = run_prefetches(tasks, force, app, steps);

  std::vector<std::string> failed;
  for (const auto& layer : *layers) {
    const std::vector<std::string> blocked = blocked_tasks(tasks, failed);
    std::vector<Started<std::optional<StepAnswer>>> workers;
    for (const auto& id : layer) {
      const BatchInstallTask& task = task_of(tasks, id);
      // The block is tested first, so `force` does not override it.
      if (holds(blocked, id)) {
        send(app, task, InstallStage::Skipped, "Skipped because dependency installation failed");
        log.push_back(fmt::format("[SKIP] {}: dependency installation failed", task.label));
      } else if (force || steps.needs_install(id)) {
        workers.push_back(start_worker<std::optional<StepAnswer>>(
            steps, id, [task, app, steps, lock = locks.at(task.kind)](std::optional<StepAnswer>& answer) {
              batch_install_worker(task, app, steps, *lock, answer);
            }));
      } else {
        send(app, task, InstallStage::Skipped, "Already available");
        log.push_back(fmt::format("[SKIP] {}: already available", task.label));
      }
    }

    for (auto& worker : workers) {
      const BatchInstallTask& task = task_of(tasks, worker.id);
      std::optional<StepAnswer> answer;
      if (worker.thread) {
        worker.thread->join();
        answer = std::move(*worker.slot);
      } else {
        // No worker ran to report this, so the Failed event is sent here; the task then counts as
        // failed like one whose install step returned an error.
        send(app, task, InstallStage::Failed, worker.start_error);
        answer = std::unexpected(worker.start_error);
      }
      if (!answer) {
        log.push_back("[FAIL] Batch install task panicked");
      } else if (*answer) {
        log.push_back(fmt::format("[OK] {}: {}", task.label, **answer));
      } else {
        failed.push_back(task.id);
        log.push_back(fmt::format("[FAIL] {}: {}", task.label, answer->error()));
      }
    }
    // Runs once the layer's threads have ended and before the next layer asks needs_install, even
    // if nothing was installed.
    steps.refresh_path();
  }
  return log;
}

std::expected<std::vector<std::string>, std::string> install_all_software(const commands::AppHandle& app, bool force) {
  std::vector<BatchInstallTask> tasks;
  for (const auto& id : batch_plan()) {
    // An id for which batch_task_for has no task is left out without a log line.
    if (auto task = batch_task_for(id)) tasks.push_back(std::move(*task));
  }
  return run_batch(tasks, force, app, default_batch_steps(commands::installer_cache_dir()));
}

}  // namespace mireval::env
