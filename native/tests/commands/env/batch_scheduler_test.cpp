// The batch scheduler with steps of the test's own: events and log lines, layers and skips,
// locks per kind, steps that fail or throw, and threads that cannot start.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "commands/env/batch_install.hpp"

namespace {

using namespace mireval;
using env::BatchInstallKind;
using env::BatchInstallTask;
using env::StepAnswer;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

BatchInstallTask task(const std::string& id) { return env::batch_task_for(id).value(); }

// Events as they come, from any thread.
struct EventLog {
  std::mutex mutex;
  std::vector<env::InstallProgressEvent> events;

  commands::AppHandle handle() {
    return commands::AppHandle([this](const std::string& name, const nlohmann::ordered_json& payload) {
      EXPECT_EQ(name, "env-install-progress");
      Lines keys;
      for (const auto& [key, value] : payload.items()) keys.push_back(key);
      EXPECT_EQ(keys, (Lines{"taskId", "label", "stage", "message"}));
      std::lock_guard lock(mutex);
      events.push_back({payload["taskId"], payload["label"], payload["stage"], payload["message"]});
    });
  }

  // "stage: message" of one task, in order.
  Lines of(const std::string& id) {
    std::lock_guard lock(mutex);
    Lines out;
    for (const auto& e : events) {
      if (e.task_id == id) out.push_back(e.stage + ": " + e.message);
    }
    return out;
  }

  std::size_t size() {
    std::lock_guard lock(mutex);
    return events.size();
  }
};

// Steps that answer from tables: every task needs installing unless listed as present.
struct FakeSteps {
  std::set<std::string> present;
  std::map<std::string, StepAnswer> installs;  // missing: "installed {id}"
  StepAnswer prefetch = "Downloaded installer: /cache/node.msi";
  std::atomic<int> refreshes = 0;
  std::mutex mutex;
  Lines install_calls;

  env::BatchSteps steps() {
    env::BatchSteps s;
    s.needs_install = [this](std::string_view id) { return !present.contains(std::string(id)); };
    s.prefetch = [this](const BatchInstallTask&) { return prefetch; };
    s.install = [this](const BatchInstallTask& t) -> StepAnswer {
      {
        std::lock_guard lock(mutex);
        install_calls.push_back(t.id);
      }
      auto it = installs.find(t.id);
      return it == installs.end() ? StepAnswer("installed " + t.id) : it->second;
    };
    s.refresh_path = [this] { ++refreshes; };
    return s;
  }
};

TEST(BatchScheduler, NodeThenClaudeWithPrefetch) {
  EventLog events;
  FakeSteps fake;
  auto log = env::run_batch({task("node"), task("claude")}, false, events.handle(), fake.steps());
  EXPECT_EQ(log, (Lines{"[OK] Node.js v22 download: Downloaded installer: /cache/node.msi",
                        "[OK] Node.js v22: installed node", "[OK] Claude Code: installed claude"}));
  EXPECT_EQ(events.of("node"), (Lines{"queued: Waiting to install", "downloading: Downloading installer",
                                      "downloaded: Downloaded installer: /cache/node.msi", "installing: Installing",
                                      "done: installed node"}));
  EXPECT_EQ(events.of("claude"),
            (Lines{"queued: Waiting to install", "installing: Installing", "done: installed claude"}));
  // Both queued events come first; Claude Code starts only after Node.js is done.
  EXPECT_EQ(events.events[1].task_id, "claude");
  EXPECT_EQ(events.events.back().message, "installed claude");
  EXPECT_EQ(fake.refreshes, 2);
}

TEST(BatchScheduler, EverythingPresentIsSkippedWithoutPrefetch) {
  EventLog events;
  FakeSteps fake;
  fake.present = {"node", "claude"};
  auto log = env::run_batch({task("node"), task("claude")}, false, events.handle(), fake.steps());
  EXPECT_EQ(log, (Lines{"[SKIP] Node.js v22: already available", "[SKIP] Claude Code: already available"}));
  EXPECT_EQ(events.of("node"), (Lines{"queued: Waiting to install", "skipped: Already available"}));
  EXPECT_TRUE(fake.install_calls.empty());
  EXPECT_EQ(fake.refreshes, 2) << "the Path is refreshed after every layer, also one without workers";
}

TEST(BatchScheduler, ForceInstallsWhatIsPresent) {
  EventLog events;
  FakeSteps fake;
  fake.present = {"node"};
  auto log = env::run_batch({task("node")}, true, events.handle(), fake.steps());
  EXPECT_EQ(log, (Lines{"[OK] Node.js v22 download: Downloaded installer: /cache/node.msi",
                        "[OK] Node.js v22: installed node"}));
}

TEST(BatchScheduler, FailedPrefetchWarnsAndTheInstallStillRuns) {
  EventLog events;
  FakeSteps fake;
  fake.prefetch =
      std::unexpected(std::string("Failed to download node-v22.14.0-x64.msi from all sources. Last error: x"));
  auto log = env::run_batch({task("node")}, false, events.handle(), fake.steps());
  EXPECT_EQ(log,
            (Lines{"[WARN] Node.js v22 Download prefetch failed: Failed to download node-v22.14.0-x64.msi from all "
                   "sources. Last error: x. Install step will retry.",
                   "[OK] Node.js v22: installed node"}));
  EXPECT_EQ(events.of("node"), (Lines{"queued: Waiting to install", "downloading: Downloading installer",
                                      "installing: Installing", "done: installed node"}));
}

TEST(BatchScheduler, AFailureSkipsItsDependentsInLaterLayers) {
  EventLog events;
  FakeSteps fake;
  fake.installs["python"] = std::unexpected(std::string("Python installation failed (exit code 3): x"));
  auto log = env::run_batch({task("python"), task("uv"), task("git")}, false, events.handle(), fake.steps());
  // Workers' lines come in start order, python then git, whichever ends first.
  EXPECT_EQ(log, (Lines{"[FAIL] Python: Python installation failed (exit code 3): x", "[OK] Git: installed git",
                        "[SKIP] uv: dependency installation failed"}));
  EXPECT_EQ(events.of("uv"),
            (Lines{"queued: Waiting to install", "skipped: Skipped because dependency installation failed"}));
  EXPECT_EQ(events.of("python").back(), "failed: Python installation failed (exit code 3): x");
}

TEST(BatchScheduler, PlanErrorsComeBeforeAnyEventOrStep) {
  struct Case {
    std::vector<BatchInstallTask> tasks;
    std::string error;
  };
  const std::vector<Case> cases{
      {{task("claude")}, "Batch install task claude depends on unknown task node"},
      {{{"a", "A", {"b"}, BatchInstallKind::Installer}, {"b", "B", {"a"}, BatchInstallKind::NpmPackage}},
       "Batch install task dependency cycle detected"},
  };
  for (const auto& c : cases) {
    EventLog events;
    FakeSteps fake;
    EXPECT_EQ(env::run_batch(c.tasks, true, events.handle(), fake.steps()), std::unexpected(c.error));
    EXPECT_EQ(events.size(), 0u);
    EXPECT_TRUE(fake.install_calls.empty());
    EXPECT_EQ(fake.refreshes, 0);
  }
}

TEST(BatchTasks, OneTaskPerToolThatInstallsItself) {
  struct Case {
    std::string id;
    std::optional<BatchInstallTask> task;
  };
  using Kind = BatchInstallKind;
  const std::vector<Case> cases{
      {"git", {{"git", "Git", {}, Kind::Installer}}},
      {"node", {{"node", "Node.js v22", {}, Kind::Installer, true}}},
      {"python", {{"python", "Python", {}, Kind::Installer}}},
      {"uv", {{"uv", "uv", {"python"}, Kind::PipPackage}}},
      {"pnpm", {{"pnpm", "pnpm", {"node"}, Kind::NpmPackage}}},
      {"codex", {{"codex", "Codex", {"node"}, Kind::NpmPackage}}},
      {"claude", {{"claude", "Claude Code", {"node"}, Kind::NpmPackage}}},
      {"opencode", {{"opencode", "OpenCode", {"node"}, Kind::NpmPackage}}},
      // These come with another tool's installer.
      {"git_bash", std::nullopt},
      {"npm", std::nullopt},
      {"pip", std::nullopt},
      {"Node", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto task = env::batch_task_for(c.id);
    ASSERT_EQ(task.has_value(), c.task.has_value()) << c.id;
    if (!task) continue;
    EXPECT_EQ(task->id, c.task->id);
    EXPECT_EQ(task->label, c.task->label) << c.id;
    EXPECT_EQ(task->dependencies, c.task->dependencies) << c.id;
    EXPECT_EQ(task->kind, c.task->kind) << c.id;
    EXPECT_EQ(task->prefetch, c.task->prefetch) << c.id;
  }
}

TEST(BatchScheduler, LayersFollowDependencies) {
  auto layers = env::batch_layers({task("uv"), task("claude"), task("python"), task("node"), task("git")});
  EXPECT_EQ(layers, (std::vector<Lines>{{"python", "node", "git"}, {"uv", "claude"}}));
}

// Latches with a generous limit: a schedule that never lets the awaited thing happen ends the
// wait with false instead of hanging the test.
struct Signals {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::string> raised;

  void raise(const std::string& name) {
    {
      std::lock_guard lock(mutex);
      raised.insert(name);
    }
    changed.notify_all();
  }
  bool wait_for(const std::string& name) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return raised.contains(name); });
  }
};

TEST(BatchScheduler, KindsOverlapWhileOneKindInstallsOneAtATime) {
  const std::vector<BatchInstallTask> tasks{{"inst", "Inst", {}, BatchInstallKind::Installer},
                                            {"npm1", "Npm1", {}, BatchInstallKind::NpmPackage},
                                            {"npm2", "Npm2", {}, BatchInstallKind::NpmPackage},
                                            {"pip", "Pip", {}, BatchInstallKind::PipPackage}};
  Signals signals;
  std::mutex mutex;
  std::map<BatchInstallKind, int> active;
  std::map<BatchInstallKind, int> most_active;
  std::map<std::string, bool> saw_other_kind;

  EventLog events;
  FakeSteps fake;
  auto steps = fake.steps();
  steps.install = [&](const BatchInstallTask& t) -> StepAnswer {
    {
      std::lock_guard lock(mutex);
      most_active[t.kind] = std::max(most_active[t.kind], ++active[t.kind]);
    }
    if (t.kind == BatchInstallKind::NpmPackage) signals.raise("npm under way");
    // The vendor installer and the pip package each wait for an npm install to be under way.
    if (t.kind != BatchInstallKind::NpmPackage) {
      const bool overlapped = signals.wait_for("npm under way");
      std::lock_guard lock(mutex);
      saw_other_kind[t.id] = overlapped;
    }
    // An npm install gives the other one time to break in, were the lock not there.
    if (t.kind == BatchInstallKind::NpmPackage) std::this_thread::sleep_for(50ms);
    {
      std::lock_guard lock(mutex);
      --active[t.kind];
    }
    return "ok";
  };
  auto log = env::run_batch(tasks, false, events.handle(), steps);
  ASSERT_TRUE(log);
  EXPECT_EQ(log->size(), 4u);
  EXPECT_TRUE(saw_other_kind["inst"]);
  EXPECT_TRUE(saw_other_kind["pip"]);
  EXPECT_EQ(most_active[BatchInstallKind::NpmPackage], 1);
  // The second npm task stays "queued" until the first is done.
  const Lines npm2 = events.of("npm2");
  EXPECT_EQ(npm2, (Lines{"queued: Waiting to install", "installing: Installing", "done: ok"}));
}

TEST(BatchScheduler, AStepThatThrowsEndsOnlyItsOwnTaskAndFailsTheRestOfItsKind) {
  EventLog events;
  FakeSteps fake;
  Signals signals;
  auto steps = fake.steps();
  const auto plain_install = steps.install;
  steps.install = [&](const BatchInstallTask& t) -> StepAnswer {
    if (t.id != "node") return plain_install(t);
    signals.raise("node holds the lock");
    throw std::runtime_error("installer crashed");
  };
  // Threads start as prefetch, node, python, claude: Python's worker starts only once Node.js
  // holds the installer lock.
  int started = 0;
  steps.start_thread = [&](std::function<void()> job) -> std::expected<std::thread, platform::OsError> {
    if (++started == 3) signals.wait_for("node holds the lock");
    return std::thread(std::move(job));
  };
  fake.prefetch = std::unexpected(std::string("offline"));
  auto log = env::run_batch({task("node"), task("python"), task("claude")}, false, events.handle(), steps);
  EXPECT_EQ(log, (Lines{"[WARN] Node.js v22 Download prefetch failed: offline. Install step will retry.",
                        "[FAIL] Batch install task panicked", "[FAIL] Python: Install lock was poisoned",
                        "[OK] Claude Code: installed claude"}));
  EXPECT_EQ(events.of("node"),
            (Lines{"queued: Waiting to install", "downloading: Downloading installer", "installing: Installing"}));
  EXPECT_EQ(events.of("python"), (Lines{"queued: Waiting to install", "failed: Install lock was poisoned"}));
  EXPECT_EQ(fake.install_calls, Lines{"claude"}) << "Claude Code is not blocked by a task that ended abnormally";
}

TEST(BatchScheduler, APrefetchThatThrowsIsAWarning) {
  EventLog events;
  FakeSteps fake;
  auto steps = fake.steps();
  steps.prefetch = [](const BatchInstallTask&) -> StepAnswer { throw std::bad_alloc(); };
  auto log = env::run_batch({task("node")}, false, events.handle(), steps);
  EXPECT_EQ(log, (Lines{"[WARN] Installer download prefetch panicked", "[OK] Node.js v22: installed node"}));
}

TEST(BatchScheduler, ThreadsThatCannotStartAreReportedAndNothingRuns) {
  EventLog events;
  FakeSteps fake;
  auto steps = fake.steps();
  steps.start_thread = [](std::function<void()>) -> std::expected<std::thread, platform::OsError> {
    return std::unexpected(platform::OsError{11, "Resource temporarily unavailable"});
  };
  auto log = env::run_batch({task("node")}, false, events.handle(), steps);
  const std::string why = "Failed to start install thread: Resource temporarily unavailable (os error 11)";
  EXPECT_EQ(log, (Lines{"[WARN] Node.js v22 Download prefetch failed: " + why + ". Install step will retry.",
                        "[FAIL] Node.js v22: " + why}));
  EXPECT_EQ(events.of("node").back(), "failed: " + why);
  EXPECT_TRUE(fake.install_calls.empty());
}

TEST(BatchScheduler, AFailingEmitterIsIgnored) {
  FakeSteps fake;
  commands::AppHandle throwing(
      [](const std::string&, const nlohmann::ordered_json&) { throw std::runtime_error("gone"); });
  EXPECT_EQ(env::run_batch({task("git")}, false, throwing, fake.steps()), (Lines{"[OK] Git: installed git"}));
}

}  // namespace
