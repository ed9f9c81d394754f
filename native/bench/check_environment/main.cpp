// The environment check against its slowest probe: ten fake tools that each take 200 ms (and a
// Git Bash found on disk, which runs nothing). The check runs its probes side by side, so it
// should last about as long as the slowest probe alone.
// In process: each pair times one check, then each probe alone one after another; its ratio is
// the check's time over the slowest of those.
// From outside, as the page would wait for it: each pair times the harness answering
// check_environment, the harness answering get_platform (its own start, taken off), and one
// probe's processes alone ("cmd" "/C" node --version); its ratio is the check without the
// harness's start over that probe.
// The check's own part, apart from the processes it starts: the CPU time of this process's
// threads during a check (its threads, lookups, process starts and pipes) against that of the
// processes it waited for (the cmd stand-in, the tools' shells and sleeps), per check.
// The floor of running the probes side by side on this machine: in the same pairs, the same
// ten "cmd" "/C" TOOL --version started at once by posix_spawn from one thread and waited for,
// nothing else; the check over that is what the check itself adds to starting them together.
// Usage: bench-check_environment [PAIRS]
#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// CPU seconds, user and system, of this process's threads (RUSAGE_SELF) or of the processes it
// waited for (RUSAGE_CHILDREN).
double cpu_seconds(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  const auto of = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return of(usage.ru_utime) + of(usage.ru_stime);
}

// The tools that the check runs (git_bash runs nothing).
constexpr const char* kProbedTools[] = {"git", "node", "npm",    "pnpm",  "python",
                                        "pip", "uv",   "claude", "codex", "opencode"};

// Starts "cmd /C TOOL --version" for every probed tool at once with the application's
// environment, output to /dev/null, and waits for all of them.
void spawn_all_and_wait(const std::string& cmd) {
  std::vector<std::string> variables;
  const auto environment = mireval::platform::env_store::snapshot();
  for (const auto& [name, value] : environment.pairs()) {
    variables.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<pid_t> children;
  for (const char* tool : kProbedTools) {
    std::vector<std::string> args{cmd, "/C", tool, "--version"};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, cmd.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawn_file_actions_destroy(&actions);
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
  const std::string cmd = (platform::current_executable_dir() / "stand-ins" / "cmd").string();
  std::vector<double> ratios, checks, slowest, sums, own_cpu, children_cpu, floors, floor_ratios;
  for (int pair = 0; pair < pairs; ++pair) {
    const double own_before = cpu_seconds(RUSAGE_SELF);
    const double children_before = cpu_seconds(RUSAGE_CHILDREN);
    const double check_time = seconds([] { (void)env::probe_environment(); });
    own_cpu.push_back(cpu_seconds(RUSAGE_SELF) - own_before);
    children_cpu.push_back(cpu_seconds(RUSAGE_CHILDREN) - children_before);
    double round_slowest = 0;
    double round_sum = 0;
    for (const auto& worker : env::probe_workers()) {
      const double t = seconds([&] { (void)worker.body(); });
      round_slowest = std::max(round_slowest, t);
      round_sum += t;
    }
    const double floor = seconds([&] { spawn_all_and_wait(cmd); });
    floors.push_back(floor);
    floor_ratios.push_back(check_time / floor);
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
  const auto over_floor = bench::summary_of(floor_ratios);
  fmt::print(
      "the same ten cmd /C TOOL started at once and waited for, nothing else: median {:.3f} s; ratio check / that, "
      "per pair: median {:.2f}, min {:.2f}, max {:.2f}\n",
      bench::median_of(floors), over_floor.median, over_floor.min, over_floor.max);
  fmt::print(
      "the check's own part, CPU time per check (medians): its threads {:.1f} ms; the processes it started and "
      "waited for {:.1f} ms\n",
      bench::median_of(own_cpu) * 1e3, bench::median_of(children_cpu) * 1e3);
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
