// The environment check: the process PATH refreshed from the registry, then the eleven tool
// probes at once, one thread each, started and joined in key order.
#pragma once

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands/env/software_status.hpp"
#include "platform/os_error.hpp"

namespace mireval::env {

// One SoftwareStatus per tool, in the order of the keys git, git_bash, node, npm, pnpm,
// python, pip, uv, claude, codex, opencode; each named after its key.
using EnvironmentStatus = std::vector<SoftwareStatus>;

struct ProbeWorker {
  std::string_view key;
  std::function<SoftwareStatus()> body;
};

// The eleven workers of one check, one per tool of the table, in its order (the key order). The
// python and uv workers share one Python probe: uv's fallback waits for the python worker's
// result instead of probing again.
std::vector<ProbeWorker> probe_workers();

// Every tool missing.
EnvironmentStatus all_missing_environment();

// Starts a thread running `job`, or tells why it could not.
using ThreadStarter = std::function<std::expected<std::thread, platform::OsError>(std::function<void()> job)>;
std::expected<std::thread, platform::OsError> start_thread(std::function<void()> job);

// Starts every worker on a thread of its own, then joins them in the same order. A worker that
// fails gives its key's missing status. When a thread cannot be started the whole run fails;
// the threads already started finish on their own and their results are dropped.
std::expected<EnvironmentStatus, std::string> run_probe_workers(const std::vector<ProbeWorker>& workers,
                                                                const ThreadStarter& starter = start_thread);

// refresh_process_path, then the eleven workers.
std::expected<EnvironmentStatus, std::string> probe_environment();

// {"git": {...}, "git_bash": {...}, ...} in key order.
nlohmann::ordered_json to_json(const EnvironmentStatus& status);

}  // namespace mireval::env
