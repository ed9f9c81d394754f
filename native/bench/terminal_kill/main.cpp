// bench-terminal_kill [PAIRS]: how long kill_terminal takes to answer while a write of 1 MiB to
// a program that does not read is pending, against its baseline, kill_terminal of the same kind
// of session with nothing pending; paired in one loop. Both go through the command surface with
// the real command table, as the page's calls do. The program is a stand-in for powershell,
// first on PATH, that puts its console in raw mode, prints "ready" and sleeps.
#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/command_surface.hpp"
#include "bench/pair_ratios.hpp"
#include "platform/environment.hpp"
#include "platform/known_folders.hpp"

namespace mireval::app {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultPairs = 15;
constexpr auto kPatience = std::chrono::seconds(30);

// The answers by call number and the events by name, each with the time it came.
class Calls {
 public:
  Responder responder(int call) {
    return [this, call](Answer answer) {
      std::lock_guard lock(mutex_);
      answers_[call] = {std::move(answer), Clock::now()};
      changed_.notify_all();
    };
  }
  commands::AppHandle handle() {
    return commands::AppHandle([this](const std::string& name, const Json&) {
      std::lock_guard lock(mutex_);
      ++events_[name];
      changed_.notify_all();
    });
  }
  std::pair<Answer, Clock::time_point> answer(int call) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, kPatience, [&] { return answers_.contains(call); })) {
      throw std::runtime_error(fmt::format("call {} was not answered", call));
    }
    return answers_[call];
  }
  void wait_event(const std::string& name) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, kPatience, [&] { return events_[name] > 0; })) {
      throw std::runtime_error("no " + name);
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int, std::pair<Answer, Clock::time_point>> answers_;
  std::map<std::string, int> events_;
};

class Bench {
 public:
  explicit Bench(Calls& calls)
      : calls_(calls), surface_(CommandTable::global(), calls.handle(), make_managed_state()) {}

  // Milliseconds from sending kill_terminal to its answer; with a pending write, also until the
  // write has answered its error.
  struct Kill {
    double answered_ms = 0;
    double write_ended_ms = 0;
  };

  Kill run(bool with_pending_write) {
    const int spawn = send("spawn_terminal", Json{{"cwd", ""}, {"cols", 80}, {"rows", 24}});
    const std::uint64_t id = std::stoull(expect_ok(spawn, "spawn_terminal"));
    calls_.wait_event(fmt::format("terminal-output-{}", id));  // raw mode is on
    int write = 0;
    if (with_pending_write) {
      write = send("write_terminal", Json{{"id", id}, {"data", std::string(1 << 20, 'x')}});
      // Answered after the write's body has handed the bytes to the input thread, in the same
      // lane; then that thread is given time to fill the console and block.
      expect_ok(send("terminal_has_exited", Json{{"id", id}}), "terminal_has_exited");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto begin = Clock::now();
    const int kill = send("kill_terminal", Json{{"id", id}});
    const auto killed = calls_.answer(kill);
    if (!killed.first.ok) throw std::runtime_error("kill_terminal failed: " + killed.first.json);
    Kill out{std::chrono::duration<double, std::milli>(killed.second - begin).count(), 0};
    if (with_pending_write) {
      const auto written = calls_.answer(write);
      if (written.first.ok) throw std::runtime_error("the pending write did not fail");
      out.write_ended_ms = std::chrono::duration<double, std::milli>(written.second - begin).count();
    }
    calls_.wait_event(fmt::format("terminal-exit-{}", id));
    return out;
  }

 private:
  int send(const std::string& name, Json payload) {
    const int call = ++calls_sent_;
    surface_.dispatch_command(name, std::move(payload), calls_.responder(call));
    return call;
  }
  std::string expect_ok(int call, const std::string& name) {
    auto answer = calls_.answer(call).first;
    if (!answer.ok) throw std::runtime_error(name + " failed: " + answer.json);
    return answer.json;
  }

  Calls& calls_;
  CommandSurface surface_;
  int calls_sent_ = 0;
};

// The stand-in shell, first on the PATH of the sessions.
void prepare_shell() {
  std::string pattern = (platform::temp_dir() / "bench-terminal-kill-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  const fs::path folder = pattern;
  {
    std::ofstream script(folder / "powershell");
    script << "#!/bin/sh\nstty raw -echo\necho ready\nexec sleep 1000\n";
  }
  fs::permissions(folder / "powershell", fs::perms::owner_all);
  platform::env_store::set("PATH", folder.string() + ":" + platform::env_store::get("PATH").value_or("/usr/bin:/bin"));
}

std::string figures(const std::vector<double>& values) {
  const auto s = bench::summary_of(values);
  return fmt::format("median {:.2f} ms (min {:.2f}, max {:.2f})", s.median, s.min, s.max);
}

int bench_main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultPairs;
  prepare_shell();
  Calls& calls = *new Calls;  // outlives the sessions' threads
  auto& bench = *new Bench(calls);
  std::vector<double> pending, idle, write_ended, ratios;
  for (int i = 0; i < pairs; ++i) {
    const Bench::Kill a = bench.run(true);
    const Bench::Kill b = bench.run(false);
    pending.push_back(a.answered_ms);
    write_ended.push_back(a.write_ended_ms);
    idle.push_back(b.answered_ms);
    ratios.push_back(a.answered_ms / std::max(b.answered_ms, 1e-3));
  }
  const auto ratio = bench::summary_of(ratios);
  std::printf("%s", fmt::format("kill_terminal, {} pairs\n"
                                "  with a 1 MiB write pending: {}\n"
                                "  with nothing pending (baseline): {}\n"
                                "  ratio, pending to baseline: median {:.2f} (min {:.2f}, max {:.2f})\n"
                                "  the pending write answered its error after {}\n"
                                "  target: answered within 100 ms with a write pending: {}\n",
                                pairs, figures(pending), figures(idle), ratio.median, ratio.min, ratio.max,
                                figures(write_ended),
                                bench::summary_of(pending).max < 100 ? "met in every pair" : "NOT met in every pair")
                        .c_str());
  return 0;
}

}  // namespace
}  // namespace mireval::app

int main(int argc, char** argv) {
  int code = 1;
  try {
    code = mireval::app::bench_main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench-terminal_kill: %s\n", e.what());
  }
  std::fflush(stdout);
  // The surface's lanes and the sessions' threads are left to the end of the process.
  std::_Exit(code);
}
