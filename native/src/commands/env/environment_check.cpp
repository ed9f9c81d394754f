#include "commands/env/environment_check.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "commands/env/path_upkeep.hpp"
#include "commands/env/probes.hpp"
#include "commands/env/tool_table.hpp"

namespace mireval::env {

namespace {

// The Python probe of one check, run once by whichever worker asks first.
class SharedPythonProbe {
 public:
  SoftwareStatus get() {
    std::call_once(once_, [this] { status_ = probe_python(); });
    return status_;
  }

 private:
  std::once_flag once_;
  SoftwareStatus status_;
};

}  // namespace

std::vector<ProbeWorker> probe_workers() {
  auto python = std::make_shared<SharedPythonProbe>();
  std::vector<ProbeWorker> workers;
  for (const tools::Tool& tool : tools::all_tools()) {
    workers.push_back({tool.id, [tool = &tool, python] { return probe_status(*tool, [&] { return python->get(); }); }});
  }
  return workers;
}

EnvironmentStatus all_missing_environment() {
  EnvironmentStatus status;
  for (const auto& worker : probe_workers()) status.push_back(missing_status(worker.key));
  return status;
}

std::expected<std::thread, platform::OsError> start_thread(std::function<void()> job) {
  try {
    return std::thread(std::move(job));
  } catch (const std::system_error& e) {
    return std::unexpected(platform::os_error(e.code()));
  }
}

std::expected<EnvironmentStatus, std::string> run_probe_workers(const std::vector<ProbeWorker>& workers,
                                                                const ThreadStarter& starter) {
  // Each result lives in its own shared slot: a thread left running after a failed start
  // writes into it long after this function has returned.
  using Slot = std::optional<SoftwareStatus>;
  std::vector<std::shared_ptr<Slot>> slots;
  std::vector<std::thread> threads;
  for (const auto& worker : workers) {
    auto slot = std::make_shared<Slot>();
    auto started = starter([slot, body = worker.body] {
      try {
        *slot = body();
      } catch (...) {
        // Left empty: the tool counts as missing.
      }
    });
    if (!started) {
      for (auto& thread : threads) thread.detach();
      return std::unexpected("failed to spawn thread: " + started.error().text());
    }
    slots.push_back(std::move(slot));
    threads.push_back(std::move(*started));
  }
  EnvironmentStatus status;
  for (std::size_t i = 0; i < threads.size(); ++i) {
    threads[i].join();
    status.push_back(slots[i]->value_or(missing_status(workers[i].key)));
  }
  return status;
}

std::expected<EnvironmentStatus, std::string> probe_environment() {
  refresh_process_path();
  return run_probe_workers(probe_workers());
}

nlohmann::ordered_json to_json(const EnvironmentStatus& status) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const auto& tool : status) json[tool.name] = to_json(tool);
  return json;
}

}  // namespace mireval::env
