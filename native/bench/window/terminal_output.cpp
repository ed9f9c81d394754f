#include "terminal_output.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "bench/pair_ratios.hpp"
#include "platform/environment.hpp"
#include "platform/process.hpp"
#include "platform/pty.hpp"
#include "window_process.hpp"

namespace fs = std::filesystem;

namespace mireval::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPairs = 5;
constexpr std::size_t kLines = 750'000;  // about 52 MB
constexpr auto kRunTimeout = std::chrono::seconds(300);
// Each line: a seven-digit number and this text; no blank, so that a drawn row reads the same.
constexpr const char* kFiller = "|终端输出测试|terminal-output-benchmark|0123456789abcdef";
constexpr const char* kFileVariable = "MIREVAL_BENCH_FILE";

std::string line_of(std::size_t number) { return fmt::format("{:07}{}\n", number, kFiller); }

std::uintmax_t write_sample(const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  for (std::size_t n = 1; n <= kLines; ++n) out << line_of(n);
  out.close();
  return fs::file_size(file);
}

// The fake tools of the window's PATH: those of the environment check, and claude, which cats
// the file without the console's output conversion, so the page receives the file's bytes
// exactly.
fs::path write_fake_tools(const fs::path& bin) {
  write_installed_tools(bin);
  write_tool(bin, "claude",
             fmt::format("if [ \"$1\" = --version ]; then echo 1.0.0; exit 0; fi\n"
                         "/bin/stty -opost\nexec /bin/cat \"${}\"",
                         kFileVariable));
  return bin;
}

// cat through a bare console, read into nothing, from the start of the program to the end of
// its output.
double bare_seconds(const fs::path& file, std::uintmax_t bytes) {
  auto console = platform::open_pseudo_console({24, 80});
  if (!console) throw std::runtime_error(console.error());
  const auto begin = Clock::now();
  const std::string line = "stty -opost; cat '" + file.string() + "'";
  auto child = (*console)->spawn({"sh", {"-c", line}, "", platform::env_store::snapshot()});
  if (!child) throw std::runtime_error(child.error());
  auto reader = (*console)->take_reader();
  if (!reader) throw std::runtime_error(reader.error());
  std::vector<char> buffer(1 << 16);
  std::uintmax_t total = 0;
  for (;;) {
    auto n = (*reader)->read(buffer.data(), buffer.size());
    if (!n || *n == 0) break;
    total += *n;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  if (total < bytes) throw std::runtime_error("the bare console lost output");
  return seconds;
}

// The window's query that drives the page: it starts Claude (a fake that cats the file) in
// `folder` and answers "ok SECONDS BYTES SEQS ROWS RECEIVED_SECONDS" or "failed REASON".
std::string terminal_output_query(std::size_t lines, const std::string& folder);

struct WindowRun {
  double seconds = 0;           // the file's first byte received to its last line drawn
  double received_seconds = 0;  // the file's first byte to its last byte received by the page
  std::size_t seqs = 0;
  std::size_t drawn_rows = 0;
};

WindowRun window_run(const fs::path& folder, const fs::path& tools, std::uintmax_t bytes,
                     const fs::path& program = {}) {
  auto window = start_window(Page::App, terminal_output_query(kLines, folder.string()), tools, program);
  if (!window) throw std::runtime_error(window.error());
  auto report = wait_for_report(*window, kRunTimeout);
  stop_window(*window);
  if (!report) throw std::runtime_error(report.error());
  std::istringstream fields(*report);
  std::string verdict;
  WindowRun run;
  std::uintmax_t received = 0;
  fields >> verdict >> run.seconds >> received >> run.seqs >> run.drawn_rows >> run.received_seconds;
  if (verdict != "ok" || !fields) throw std::runtime_error("the page: " + *report);
  if (received != bytes) throw std::runtime_error(fmt::format("the page received {} bytes of {}", received, bytes));
  return run;
}

// The widget's own rate, in MB/s: one run of the terminal view benchmark's view-writing side
// (the view's output modules and the widget with its add-ons, in a box of the same size, fed the
// same lines without the bridge), from its page built in `page_dir`.
double widget_rate(const std::string& page_dir) {
  platform::ProcessRequest request;
  request.program = "/usr/bin/python3";
  request.args = {MIREVAL_BENCH_DIR "/../terminal_view/bench.py", page_dir, "--once", "view"};
  auto run = platform::run_process(request);
  if (!run) throw std::runtime_error("the terminal view benchmark did not start: " + run.error().text());
  if (run->exit_code != 0) throw std::runtime_error("the terminal view benchmark: " + run->stderr_bytes);
  return std::stod(run->stdout_bytes);
}

double median(const std::vector<double>& values) { return median_of(values); }

std::string listed_rates(const std::vector<double>& values) {
  std::string text;
  for (const double value : values) text += fmt::format("{}{:.1f}", text.empty() ? "" : ", ", value);
  return text;
}

// Runs in the page once it shows the shell: a listener of its own for the first session's
// output, then the workbench's start of Claude in the folder; it waits until the view's rows
// show the file's last line and then checks what was received and drawn.
constexpr const char* kDriver = R"(async (bench, lines, folder, filler) => {
  const lineOf = (n) => String(n).padStart(7, '0') + filler;
  const first = lineOf(1);
  const last = lineOf(lines);
  const until = async (check, what) => {
    const end = performance.now() + 60000;
    for (;;) {
      const value = check();
      if (value) return value;
      if (performance.now() > end) throw new Error('no ' + what);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  };
  try {
    const internals = window.__MIREVAL_INTERNALS__;
    const chunks = [];
    let lastSeq = 0;
    let gaps = 0;
    let firstAt = 0;
    const arrivals = [];
    const handler = internals.transformCallback((message) => {
      const chunk = message.payload;
      if (chunk.seq !== lastSeq + 1) gaps++;
      lastSeq = chunk.seq;
      chunks.push(chunk.data);
      arrivals.push(performance.now());
      if (!firstAt && chunk.data.includes(first)) firstAt = performance.now();
    });
    await internals.invoke('plugin:event|listen', {event: 'terminal-output-1', target: {kind: 'Any'}, handler});
    document.querySelector('nav a[href="/terminal"]').click();
    const field = await until(() => document.querySelector('main input[type=text]'), 'folder field');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, folder);
    field.dispatchEvent(new Event('input', {bubbles: true}));
    const start = await until(() => [...document.querySelectorAll('main button')]
        .find((button) => button.textContent === 'Claude' && !button.disabled), 'start button');
    start.click();
    const rows = await until(() => document.querySelector('[role=tabpanel] .xterm-rows'), 'terminal view');
    const drawn = await new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        const texts = [...rows.children].map((row) => row.textContent.replace(/\s+$/, ''));
        if (!texts.includes(last)) return;
        observer.disconnect();
        resolve({at: performance.now(), texts});
      });
      observer.observe(rows, {childList: true, subtree: true, characterData: true});
    });
    if (gaps) throw new Error(gaps + ' gaps in the seqs');
    const text = chunks.join('');
    const begin = text.indexOf(first);
    const end = text.indexOf(last + '\n', begin);
    if (begin < 0 || end < 0) throw new Error('the file is not in the received output');
    const body = text.slice(begin, end + last.length + 1);
    const got = body.split('\n');
    got.pop();
    if (got.length !== lines) throw new Error('received ' + got.length + ' lines');
    for (let i = 0; i < lines; i++) {
      if (got[i] !== lineOf(i + 1)) throw new Error('received line ' + (i + 1) + ' differs');
    }
    const tail = drawn.texts.filter((row) => /^[0-9]{7}[|]/.test(row));
    tail.forEach((row, i) => {
      if (row !== lineOf(lines - tail.length + 1 + i)) throw new Error('drawn tail: ' + tail.join(' / '));
    });
    const bytes = new TextEncoder().encode(body).length;
    // The chunk that holds the file's final newline (the last line may span two chunks).
    const fileEnd = end + last.length + 1;
    let lastChunk = 0;
    for (let seen = chunks[0].length; seen < fileEnd; seen += chunks[++lastChunk].length);
    const received = (arrivals[lastChunk] - firstAt) / 1000;
    bench.report = `ok ${(drawn.at - firstAt) / 1000} ${bytes} ${lastSeq} ${tail.length} ${received}`;
  } catch (error) {
    bench.report = 'failed ' + String(error && error.message ? error.message : error).replace(/\n/g, ' ');
  }
})";

std::string terminal_output_query(std::size_t lines, const std::string& folder) {
  return fmt::format(R"((() => {{
  if (location.protocol !== 'app:' || !window.__MIREVAL_INTERNALS__) return '';
  // The script's shell, not the document's static frame, whose links reload the page.
  if (!document.querySelector('nav a[href="/terminal"]') || document.querySelector('[data-static-frame]')) return '';
  if (!window.__terminalBench) {{
    window.__terminalBench = {{report: ''}};
    ({})(window.__terminalBench, {}, {}, {});
  }}
  return window.__terminalBench.report;
}})())",
                     kDriver, lines, js_string(folder), js_string(kFiller));
}

}  // namespace

void terminal_output() {
  const fs::path work = fs::temp_directory_path() / "terminal-output";
  fs::create_directories(work / "project");
  const fs::path file = work / "numbered-lines.txt";
  const std::uintmax_t bytes = write_sample(file);
  const fs::path tools = write_fake_tools(work / "bin");
  // Before any window starts: each takes its environment from this process.
  setenv(kFileVariable, file.c_str(), 1);

  // Another build of the application (the code before a change), run in the same pairs.
  const char* base_app = std::getenv("MIREVAL_BENCH_BASE_APP");
  // The terminal view benchmark's page, for the widget's own rate in the same pairs.
  const char* view_page = std::getenv("MIREVAL_BENCH_VIEW_PAGE");
  std::vector<double> window_rates, received_rates, bare_rates, ratios, base_rates, base_received, base_ratios;
  std::vector<double> widget_rates, widget_ratios, base_widget_ratios;
  WindowRun last;
  // One pair first, not counted: it fills the disk cache and the sandbox's data folder.
  for (int pair = -1; pair < kPairs; ++pair) {
    last = window_run(work / "project", tools, bytes);
    std::optional<WindowRun> base;
    if (base_app != nullptr && *base_app != '\0') base = window_run(work / "project", tools, bytes, base_app);
    std::optional<double> widget;
    if (view_page != nullptr && *view_page != '\0') widget = widget_rate(view_page);
    const double bare = bare_seconds(file, bytes);
    if (pair < 0) continue;
    if (widget) {
      widget_rates.push_back(*widget);
      widget_ratios.push_back(static_cast<double>(bytes) / last.seconds / 1e6 / *widget);
      if (base) base_widget_ratios.push_back(static_cast<double>(bytes) / base->seconds / 1e6 / *widget);
    }
    window_rates.push_back(static_cast<double>(bytes) / last.seconds / 1e6);
    received_rates.push_back(static_cast<double>(bytes) / last.received_seconds / 1e6);
    bare_rates.push_back(static_cast<double>(bytes) / bare / 1e6);
    ratios.push_back(window_rates.back() / bare_rates.back());
    if (base) {
      base_rates.push_back(static_cast<double>(bytes) / base->seconds / 1e6);
      base_received.push_back(static_cast<double>(bytes) / base->received_seconds / 1e6);
      base_ratios.push_back(window_rates.back() / base_rates.back());
    }
  }
  std::printf("%s", fmt::format("terminal output, {:.1f} MB of numbered lines, median of {} pairs: drawn by the "
                                "terminal view {:.1f} MB/s; bare console cat {:.1f} MB/s; ratio {:.3f} "
                                "(min {:.3f}, max {:.3f})\n",
                                static_cast<double>(bytes) / 1e6, kPairs, median(window_rates), median(bare_rates),
                                median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                                *std::max_element(ratios.begin(), ratios.end()))
                        .c_str());
  std::printf("%s",
              fmt::format("  for information, the page received the file at {:.1f} MB/s (median): the rest is the "
                          "view's writing and drawing\n",
                          median(received_rates))
                  .c_str());
  std::printf("%s", fmt::format("  checked by a second listener in every run: seqs 1 to {} without a gap, the file's "
                                "{} bytes exactly, the last {} drawn rows without gap or repeat\n",
                                last.seqs, bytes, last.drawn_rows)
                        .c_str());
  if (!widget_rates.empty()) {
    const auto widget = summary_of(widget_ratios);
    std::printf("%s", fmt::format("  in the same pairs, the widget's own rate (the terminal view benchmark's view "
                                  "writing, same box): {:.1f} MB/s (median); drawn / widget's own, per pair: median "
                                  "{:.3f} (min {:.3f}, max {:.3f})  (target >= 0.9)\n",
                                  median(widget_rates), widget.median, widget.min, widget.max)
                          .c_str());
    std::printf("%s", fmt::format("  runs, MB/s: drawn {}; the widget's own {}\n", listed_rates(window_rates),
                                  listed_rates(widget_rates))
                          .c_str());
    if (!base_widget_ratios.empty()) {
      const auto base_widget = summary_of(base_widget_ratios);
      std::printf("%s",
                  fmt::format("  the other build (below), drawn / widget's own, per pair: median {:.3f} (min {:.3f}, "
                              "max {:.3f})\n",
                              base_widget.median, base_widget.min, base_widget.max)
                      .c_str());
    }
  }
  if (base_rates.empty()) return;
  std::printf("%s", fmt::format("  in the same pairs, the other build {}: drawn {:.1f} MB/s, received {:.1f} MB/s "
                                "(medians); this build against it: ratio {:.3f} (min {:.3f}, max {:.3f})\n",
                                base_app, median(base_rates), median(base_received), median(base_ratios),
                                *std::min_element(base_ratios.begin(), base_ratios.end()),
                                *std::max_element(base_ratios.begin(), base_ratios.end()))
                        .c_str());
  std::printf("%s", fmt::format("  runs, drawn MB/s: this build {}; the other build {}\n", listed_rates(window_rates),
                                listed_rates(base_rates))
                        .c_str());
}

}  // namespace mireval::bench
