// bench-window: the application (bin/mireval-agent, started with a PATH of fake tools only)
// from process start, against the same start-up and window with the plain bridge test page (the
// engine's own cost) in pairs, and the terminal view's throughput against a bare console.
//   bench-window first-paint      time from process start to the page's first contentful paint
//   bench-window idle-memory      proportional set size of the idle UI process after the paint
//   bench-window terminal-output  a session's output drawn by the terminal view, in MB/s
//   bench-window flood            the workbench under floods: memory, echo, close, Ctrl-C
// It needs a display: run it through run-bench beside it, which also gives it a sandbox home.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/pair_ratios.hpp"
#include "flood.hpp"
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

double median(const std::vector<double>& values) { return median_of(values); }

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

Painted start_painted(Page page, const std::filesystem::path& tools) {
  auto window = start_window(page, first_paint_query(), tools);
  if (!window) fail(window.error());
  const auto paint = wait_for_paint(*window, kPaintTimeout);
  if (!paint) fail(paint.error());
  return {*window, paint->wall_ms - window->started_ms, paint->page_ms};
}

std::filesystem::path fake_tools() {
  return write_installed_tools(std::filesystem::temp_directory_path() / "window-tools");
}

// "median R (min A, max B)" of the per-pair ratios a[i] / b[i].
std::string pair_ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) ratios.push_back(a[i] / b[i]);
  const RatioSummary summary = summary_of(ratios);
  return fmt::format("median {:.2f} (min {:.2f}, max {:.2f})", summary.median, summary.min, summary.max);
}

void print(const std::string& text) { std::printf("%s\n", text.c_str()); }

void first_paint() {
  const auto tools = fake_tools();
  std::map<Page, std::vector<double>> runs;
  std::map<Page, std::vector<double>> page_runs;
  // One pair first, not counted: it fills the disk cache and the sandbox's data folder.
  for (int pair = -1; pair < kPaintRuns; ++pair) {
    for (const Page page : kPages) {
      Painted painted = start_painted(page, tools);
      stop_window(painted.window);
      if (pair >= 0) {
        runs[page].push_back(painted.paint_ms);
        page_runs[page].push_back(painted.page_ms);
      }
    }
  }
  print(fmt::format(
      "first contentful paint after process start, {} pairs, the application against the bridge test "
      "page: ratio {}; medians {:.0f} ms and {:.0f} ms",
      kPaintRuns, pair_ratios(runs[Page::App], runs[Page::Plain]), median(runs[Page::App]), median(runs[Page::Plain])));
  print(fmt::format("  runs: application {} ms; bridge test page {} ms", listed(runs[Page::App], 0),
                    listed(runs[Page::Plain], 0)));
  // The share of the page itself (its scripts, style, layout and first paint): the rest, up to
  // the navigation's start, is the process, the toolkit and the engine's own processes.
  print(
      fmt::format("  the page's own share (navigation start to first contentful paint), median: application "
                  "{:.0f} ms; bridge test page {:.0f} ms",
                  median(page_runs[Page::App]), median(page_runs[Page::Plain])));
}

void idle_memory() {
  const auto tools = fake_tools();
  std::map<Page, std::vector<double>> ui;
  std::map<Page, std::vector<double>> total;  // the UI process and every process below it
  // Per page, per program below the UI process (web, network): the sum over its processes.
  std::map<Page, std::map<std::string, std::vector<double>>> others;
  for (int pair = 0; pair < kMemoryRuns; ++pair) {
    for (const Page page : kPages) {
      WindowProcess window = start_painted(page, tools).window;
      std::this_thread::sleep_for(kIdleTime);
      std::map<std::string, double> per_program;
      double sum = 0;
      for (const ProcessMemory& process : memory_of_tree(window.pid)) {
        sum += process.pss_mib;
        if (process.pid == window.pid) {
          ui[page].push_back(process.pss_mib);
        } else {
          per_program[process.program] += process.pss_mib;
        }
      }
      total[page].push_back(sum);
      for (const auto& [program, mib] : per_program) others[page][program].push_back(mib);
      stop_window(window);
    }
  }
  print(fmt::format("idle PSS {} s after the first paint, {} pairs, the application against the bridge test page:",
                    kIdleTime.count(), kMemoryRuns));
  print(fmt::format("  UI process: application {:.1f} MiB, bridge test page {:.1f} MiB (medians); ratio {}",
                    median(ui[Page::App]), median(ui[Page::Plain]), pair_ratios(ui[Page::App], ui[Page::Plain])));
  print(fmt::format("  all processes: application {:.1f} MiB, bridge test page {:.1f} MiB (medians); ratio {}",
                    median(total[Page::App]), median(total[Page::Plain]),
                    pair_ratios(total[Page::App], total[Page::Plain])));
  print(fmt::format("  runs, UI process: application {} MiB; bridge test page {} MiB", listed(ui[Page::App], 1),
                    listed(ui[Page::Plain], 1)));
  for (const Page page : kPages) {
    for (const auto& [program, mibs] : others[page]) {
      print(fmt::format("  {}: {} {:.1f} MiB (median)", page == Page::App ? "application" : "bridge test page", program,
                        median(mibs)));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], kPlainWindowArgument) == 0) run_plain_window(argv[0]);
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
  } else if (mode == "flood") {
    try {
      flood();
    } catch (const std::exception& error) {
      fail(error.what());
    }
  } else {
    fail("usage: bench-window first-paint|idle-memory|terminal-output|flood");
  }
  std::fflush(stdout);
  return 0;
}
