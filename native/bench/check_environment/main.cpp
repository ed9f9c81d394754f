// The environment check against its slowest probe: ten fake tools that each take 200 ms (and a
// Git Bash found on disk, which runs nothing). The check runs its probes side by side, so it
// should last about as long as the slowest probe alone.
// In process: each pair times one check, then each probe alone one after another; its ratio is
// the check's time over the slowest of those.
// From outside, as the page would wait for it: each pair times the harness answering
// check_environment, the harness answering get_platform (its own start, taken off), and one
// probe's processes alone ("cmd" "/C" node --version); its ratio is the check without the
// harness's start over that probe.
// Usage: bench-check_environment [PAIRS]
#include <fmt/format.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/pair_ratios.hpp"
#include "commands/env/environment_check.hpp"
#include "commands/env/path_upkeep.hpp"
#include "platform/environment.hpp"
#include "platform/process.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void write_tool(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n/bin/sleep 0.2\necho v1.0.0\n";
  ::chmod(path.c_str(), 0755);
}

template <typename F>
double seconds(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mireval;
  std::string pattern = (fs::temp_directory_path() / "bench-check-environment-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  const fs::path bin = root / "bin";
  for (const char* tool : {"node", "npm", "pnpm", "python", "pip", "uv", "claude", "codex", "opencode"}) {
    write_tool(bin / tool);
  }
  write_tool(root / "Git" / "cmd" / "git");
  std::ofstream(root / "Git" / "bin" / "bash.exe") << "";
  platform::env_store::set("PATH", (root / "Git" / "cmd").string() + ":" + bin.string());
  platform::env_store::set("HOME", (root / "home").string());
  platform::env_store::set("XDG_CONFIG_HOME", (root / "home" / ".config").string());
  platform::env_store::set("MIREVAL_REG_STORE", (root / "registry.json").string());

  auto check = env::probe_environment();  // warm-up
  if (!check) return 1;

  const int pairs = argc > 1 ? std::stoi(argv[1]) : 11;
  std::vector<double> ratios, checks, slowest, sums;
  for (int pair = 0; pair < pairs; ++pair) {
    const double check_time = seconds([] { (void)env::probe_environment(); });
    double round_slowest = 0;
    double round_sum = 0;
    for (const auto& worker : env::probe_workers()) {
      const double t = seconds([&] { (void)worker.body(); });
      round_slowest = std::max(round_slowest, t);
      round_sum += t;
    }
    checks.push_back(check_time);
    slowest.push_back(round_slowest);
    sums.push_back(round_sum);
    ratios.push_back(check_time / round_slowest);
  }
  // From outside: the same tools, the harness and the cmd stand-in started as new processes.
  platform::Environment env;
  for (const char* name : {"PATH", "HOME", "XDG_CONFIG_HOME", "MIREVAL_REG_STORE", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (auto value = platform::env_store::get(name)) env.set(name, *value);
  }
  const auto timed_run = [&](const std::string& program, std::vector<std::string> args) {
    platform::ProcessRequest request;
    request.program = program;
    request.args = std::move(args);
    request.env = env;
    return seconds([&] { (void)platform::run_process(request); });
  };
  const std::string harness = (platform::current_executable_dir() / "mireval-invoke").string();
  const std::string cmd = (platform::current_executable_dir() / "stand-ins" / "cmd").string();
  (void)timed_run(harness, {"check_environment"});  // warm-up
  std::vector<double> outside_ratios, outside_checks, harness_starts, probes;
  for (int pair = 0; pair < pairs; ++pair) {
    const double whole = timed_run(harness, {"check_environment"});
    const double start = timed_run(harness, {"get_platform"});
    const double probe = timed_run(cmd, {"/C", "node", "--version"});
    outside_checks.push_back(whole);
    harness_starts.push_back(start);
    probes.push_back(probe);
    outside_ratios.push_back((whole - start) / probe);
  }

  const double refresh =
      bench::median_of({seconds([] { env::refresh_process_path(); }), seconds([] { env::refresh_process_path(); }),
                        seconds([] { env::refresh_process_path(); })});
  const auto ratio = bench::summary_of(ratios);
  fmt::print(
      "{} pairs; medians: check_environment {:.3f} s, baseline the slowest probe alone {:.3f} s, "
      "the eleven probes one after another {:.3f} s, the PATH refresh alone {:.3f} s\n",
      pairs, bench::median_of(checks), bench::median_of(slowest), bench::median_of(sums), refresh);
  fmt::print("ratio check / slowest probe, per pair: median {:.2f}, min {:.2f}, max {:.2f}  (target <= 1.20)\n",
             ratio.median, ratio.min, ratio.max);
  const auto outside = bench::summary_of(outside_ratios);
  fmt::print(
      "from outside, {} pairs; medians: the harness answering check_environment {:.3f} s, its own start "
      "(get_platform) {:.3f} s, baseline one probe's processes alone {:.3f} s\n",
      pairs, bench::median_of(outside_checks), bench::median_of(harness_starts), bench::median_of(probes));
  fmt::print(
      "ratio (check - harness start) / one probe, per pair: median {:.2f}, min {:.2f}, max {:.2f}  "
      "(target <= 1.20)\n",
      outside.median, outside.min, outside.max);
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
