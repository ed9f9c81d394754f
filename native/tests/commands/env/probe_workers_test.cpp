// The start and join rules of the environment check, with fake workers and thread starters.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "commands/env/environment_check.hpp"

namespace {

using namespace mireval;
using env::ProbeWorker;
using env::SoftwareStatus;

TEST(ProbeWorkers, JoinsInOrderAndAFailedWorkerIsMissingAlone) {
  std::vector<ProbeWorker> workers{
      {"git",
       [] {
         return SoftwareStatus{"git", true, "Git 2; Bash available", "/g"};
       }},
      {"node", []() -> SoftwareStatus { throw std::runtime_error("out of resources"); }},
      {"npm",
       [] {
         return SoftwareStatus{"npm", true, "10", "/n"};
       }},
  };
  auto status = env::run_probe_workers(workers);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, (env::EnvironmentStatus{workers[0].body(), env::missing_status("node"), workers[2].body()}));
}

TEST(ProbeWorkers, TheElevenWorkersAreInKeyOrder) {
  std::vector<std::string> keys;
  for (const auto& worker : env::probe_workers()) keys.emplace_back(worker.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"git", "git_bash", "node", "npm", "pnpm", "python", "pip", "uv", "claude",
                                            "codex", "opencode"}));
}

// Workers that wait until released, so the test controls when they end.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int finished = 0;
};

TEST(ProbeWorkers, AThreadThatCannotStartFailsTheRunAndTheStartedOnesFinishUnobserved) {
  auto gate = std::make_shared<Gate>();
  std::vector<ProbeWorker> workers;
  for (const auto& worker : env::probe_workers()) {
    workers.push_back({worker.key, [gate, key = worker.key] {
                         std::unique_lock lock(gate->mutex);
                         gate->changed.wait(lock, [&] { return gate->open; });
                         ++gate->finished;
                         gate->changed.notify_all();
                         return env::missing_status(key);
                       }});
  }
  int starts = 0;
  auto starter = [&](std::function<void()> job) -> std::expected<std::thread, platform::OsError> {
    if (++starts == 8) return std::unexpected(platform::OsError{11, "Resource temporarily unavailable"});
    return env::start_thread(std::move(job));
  };

  auto status = env::run_probe_workers(workers, starter);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error(), "failed to spawn thread: Resource temporarily unavailable (os error 11)");
  EXPECT_EQ(starts, 8);

  // The seven started workers were left running and finish once released.
  std::unique_lock lock(gate->mutex);
  gate->open = true;
  gate->changed.notify_all();
  EXPECT_TRUE(gate->changed.wait_for(lock, std::chrono::seconds(30), [&] { return gate->finished == 7; }));
}

}  // namespace
