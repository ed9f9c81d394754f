// The environment check against its probes: ten fake tools that each take 200 ms (and a Git
// Bash found on disk, which runs nothing). The check runs its probes side by side, so it should
// last about as long as the slowest probe alone, not as long as all of them one after another.
#include <fmt/format.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "commands/env/environment_check.hpp"
#include "commands/env/path_upkeep.hpp"
#include "platform/environment.hpp"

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

int main() {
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

  constexpr int kRounds = 5;
  double check_time = 0;
  double slowest = 0;
  double sum = 0;
  double refresh = 0;
  for (int round = 0; round < kRounds; ++round) {
    check_time += seconds([] { (void)env::probe_environment(); });
    refresh += seconds([] { env::refresh_process_path(); });
    double round_slowest = 0;
    for (const auto& worker : env::probe_workers()) {
      const double t = seconds([&] { (void)worker.body(); });
      round_slowest = std::max(round_slowest, t);
      sum += t;
    }
    slowest += round_slowest;
  }
  check_time /= kRounds;
  slowest /= kRounds;
  sum /= kRounds;
  refresh /= kRounds;
  fmt::print(
      "check_environment: {:.3f} s; slowest probe alone: {:.3f} s; the eleven probes one after another: {:.3f} s; "
      "the PATH refresh alone: {:.3f} s\n",
      check_time, slowest, sum, refresh);
  fmt::print("ratio to the slowest probe: {:.2f}; ratio to the sum: {:.3f}\n", check_time / slowest, check_time / sum);
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
