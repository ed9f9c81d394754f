// bench-window: the application's window from process start, with the application's page
// against the plain test page (the engine's own cost) in the same run, and the terminal view's
// throughput against a bare console.
//   bench-window first-paint      time from process start to the page's first contentful paint
//   bench-window idle-memory      proportional set size of the idle UI process after the paint
//   bench-window terminal-output  a session's output drawn by the terminal view, in MB/s
// It needs a display: run it through run-bench beside it, which also gives it a sandbox home.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "painted_window.hpp"
#include "terminal_output.hpp"
#include "window_process.hpp"

using namespace mireval::bench;

namespace {

constexpr int kPaintRuns = 5;
constexpr int kMemoryRuns = 3;
constexpr auto kPaintTimeout = std::chrono::seconds(60);
// How long the window is left alone after its paint before its memory is read.
constexpr auto kIdleTime = std::chrono::seconds(5);

constexpr Page kPages[] = {Page::App, Page::Plain};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string listed(const std::vector<double>& values, int decimals) {
  std::string text;
  for (const double value : values) text += fmt::format("{}{:.{}f}", text.empty() ? "" : ", ", value, decimals);
  return text;
}

[[noreturn]] void fail(const std::string& reason) {
  std::fprintf(stderr, "bench-window: %s\n", reason.c_str());
  std::exit(1);
}

struct Painted {
  WindowProcess window;
  double paint_ms = 0;  // from process start to the first contentful paint
  double page_ms = 0;   // from the page's navigation start to the first contentful paint
};

Painted start_painted(Page page) {
  auto window = start_window(page);
  if (!window) fail(window.error());
  const auto paint = wait_for_paint(*window, kPaintTimeout);
  if (!paint) fail(paint.error());
  return {*window, paint->wall_ms - window->started_ms, paint->page_ms};
}

void first_paint() {
  std::map<Page, std::vector<double>> runs;
  std::map<Page, std::vector<double>> page_runs;
  // One run of each first, not counted: it fills the disk cache and the sandbox's data folder.
  for (int run = -1; run < kPaintRuns; ++run) {
    for (const Page page : kPages) {
      Painted painted = start_painted(page);
      stop_window(painted.window);
      if (run >= 0) {
        runs[page].push_back(painted.paint_ms);
        page_runs[page].push_back(painted.page_ms);
      }
    }
  }
  const double app = median(runs[Page::App]);
  const double plain = median(runs[Page::Plain]);
  std::printf("%s", fmt::format("first contentful paint after process start, median of {}: application page {:.0f} ms; "
                                "plain test page {:.0f} ms; ratio {:.2f}\n",
                                kPaintRuns, app, plain, app / plain)
                        .c_str());
  std::printf("%s", fmt::format("  runs: application page {} ms; plain test page {} ms\n",
                                listed(runs[Page::App], 0), listed(runs[Page::Plain], 0))
                        .c_str());
  // The share of the page itself (its scripts, style, layout and first paint): the rest, up to
  // the navigation's start, is the process, the toolkit and the engine's own processes.
  std::printf("%s", fmt::format("  for information, the page's navigation start to first contentful paint, median: "
                                "application page {:.0f} ms; plain test page {:.0f} ms\n",
                                median(page_runs[Page::App]), median(page_runs[Page::Plain]))
                        .c_str());
}

void idle_memory() {
  std::map<Page, std::vector<double>> ui;
  // Per page, per program below the UI process (web, network): the sum over its processes.
  std::map<Page, std::map<std::string, std::vector<double>>> others;
  for (int run = 0; run < kMemoryRuns; ++run) {
    for (const Page page : kPages) {
      WindowProcess window = start_painted(page).window;
      std::this_thread::sleep_for(kIdleTime);
      std::map<std::string, double> per_program;
      for (const ProcessMemory& process : memory_of_tree(window.pid)) {
        if (process.pid == window.pid) {
          ui[page].push_back(process.pss_mib);
        } else {
          per_program[process.program] += process.pss_mib;
        }
      }
      for (const auto& [program, mib] : per_program) others[page][program].push_back(mib);
      stop_window(window);
    }
  }
  const double app = median(ui[Page::App]);
  const double plain = median(ui[Page::Plain]);
  std::printf("%s", fmt::format("idle UI process PSS, {} s after the first paint, median of {}: application page "
                                "{:.1f} MiB; plain test page {:.1f} MiB; ratio {:.2f}\n",
                                kIdleTime.count(), kMemoryRuns, app, plain, app / plain)
                        .c_str());
  std::printf("%s", fmt::format("  runs: application page {} MiB; plain test page {} MiB\n",
                                listed(ui[Page::App], 1), listed(ui[Page::Plain], 1))
                        .c_str());
  for (const Page page : kPages) {
    for (const auto& [program, mibs] : others[page]) {
      std::printf("%s", fmt::format("  for information, {}: {} {:.1f} MiB (median)\n",
                                    page == Page::App ? "application page" : "plain test page", program, median(mibs))
                            .c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], kWindowArgument) == 0) {
    const Page page = std::strcmp(argv[2], "app") == 0 ? Page::App : Page::Plain;
    const bool terminal = std::strcmp(argv[4], "terminal") == 0 && argc == 7;
    std::string query = terminal ? terminal_output_query(std::strtoul(argv[5], nullptr, 10), argv[6]) : first_paint_query();
    run_watched_window(page, std::move(query), std::atoi(argv[3]), argv[0]);
  }
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "first-paint") {
    first_paint();
  } else if (mode == "idle-memory") {
    idle_memory();
  } else if (mode == "terminal-output") {
    try {
      terminal_output();
    } catch (const std::exception& error) {
      fail(error.what());
    }
  } else {
    fail("usage: bench-window first-paint|idle-memory|terminal-output");
  }
  std::fflush(stdout);
  return 0;
}
