// bench-terminal_output: terminal output through the real window into a page listener, against
// `cat` of the same file through a bare pseudo console read into nothing, paired in one loop.
// The window shows the bridge test page, which finds the benchmark's commands: for each pair
// it starts a terminal session (a stand-in shell that waits for one line, then prints the
// file), listens to its output events, sends the line and counts the characters and sequence
// numbers that arrive until the session's end; then it asks for the bare run. Run it through
// run-bench beside it (display, sandbox home).
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/command_table.hpp"
#include "app/startup.hpp"
#include "generated/test_page.hpp"
#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/pty.hpp"

namespace mireval::app {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBytes = 100u * 1024 * 1024;
constexpr int kPairs = 5;

struct Sample {
  fs::path file;
  std::size_t bytes = 0;
  std::size_t utf16_units = 0;  // what the page counts in its strings
};

Sample& sample() {
  static Sample s;
  return s;
}

// Chinese and Latin text, as agents print it; every character is in the basic plane.
Sample write_sample(const fs::path& file) {
  const std::string line = "中文输出 terminal output line, 终端输出测试 0123456789\n";
  std::size_t line_units = 0;  // code points of the line: its bytes that begin a character
  for (const char c : line) line_units += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  Sample s{file, 0, 0};
  std::ofstream out(file, std::ios::binary);
  while (s.bytes < kBytes) {
    out << line;
    s.bytes += line.size();
    s.utf16_units += line_units;
  }
  return s;
}

std::string cat_line(const fs::path& file) { return "stty -opost -echo; cat '" + file.string() + "'"; }

// `cat` of the file through a bare pseudo console, read into nothing; milliseconds.
std::expected<double, std::string> bare_run() {
  auto console = platform::open_pseudo_console({24, 80});
  if (!console) return std::unexpected(console.error());
  const auto begin = Clock::now();
  auto child = (*console)->spawn({"sh", {"-c", cat_line(sample().file)}, "", platform::env_store::snapshot()});
  if (!child) return std::unexpected(child.error());
  auto reader = (*console)->take_reader();
  if (!reader) return std::unexpected(reader.error());
  char buffer[8192];
  std::size_t total = 0;
  for (;;) {
    auto n = (*reader)->read(buffer, sizeof buffer);
    if (!n || *n == 0) break;
    total += *n;
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  if (total < sample().bytes)
    return std::unexpected(fmt::format("the bare run read {} of {} bytes", total, sample().bytes));
  return ms;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Prints the pairs the page measured and ends the process.
[[noreturn]] void finish(const std::string& text) {
  const auto report = nlohmann::json::parse(text, nullptr, false);
  if (report.is_discarded() || !report.value("ok", false) || report["pairs"].empty()) {
    std::fprintf(stderr, "bench-terminal_output: the benchmark failed: %s\n", text.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  const double mib = static_cast<double>(sample().bytes) / (1024 * 1024);
  std::vector<double> window_rates;
  std::vector<double> ratios;
  std::string pairs;
  for (const auto& pair : report["pairs"]) {
    const double window = mib / pair["windowMs"].get<double>() * 1000;
    const double bare = mib / pair["bareMs"].get<double>() * 1000;
    window_rates.push_back(window);
    ratios.push_back(window / bare);
    pairs += fmt::format("{}{:.1f}/{:.1f}", pairs.empty() ? "" : ", ", window, bare);
  }
  const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
  const auto [slowest, fastest] = std::minmax_element(window_rates.begin(), window_rates.end());
  std::printf("%s", fmt::format("terminal output into a page listener, {:.0f} MiB, {} pairs: {:.1f} MiB/s median "
                                "(min {:.1f}, max {:.1f})\n",
                                mib, ratios.size(), median(window_rates), *slowest, *fastest)
                        .c_str());
  std::printf("%s", fmt::format("  ratio to the baseline, a bare pty cat of the same file: median {:.2f}, min {:.2f}, "
                                "max {:.2f}\n",
                                median(ratios), *low, *high)
                        .c_str());
  std::printf("  pairs, window/bare MiB/s: %s\n", pairs.c_str());
  std::fflush(stdout);
  std::_Exit(0);
}

struct ReportArgs {
  std::string report;
  static ReportArgs read(CallArgs& in) { return {in.text("report")}; }
};

const CommandRegistrar kRows{
    command("bench_config", Mode::Sync,
            [](CommandContext&) -> CommandResult {
              return Json{{"terminalOutput", {{"units", sample().utf16_units}, {"pairs", kPairs}}}};
            }),
    command("bench_bare_pty", Mode::Sync,
            [](CommandContext&) -> CommandResult {
              auto ms = bare_run();
              if (!ms) return std::unexpected(ms.error());
              return Json(*ms);
            }),
    command<ReportArgs>("bench_report", Mode::Sync,
                        [](CommandContext&, const ReportArgs& args) -> CommandResult { finish(args.report); }),
};

// The sample and the session's shell: a stand-in for powershell, first on PATH, that turns off
// the console's echo, prints "R" and waits for one line (so the page listens before any output
// and its line is not echoed), then prints the file.
void prepare() {
  std::string pattern = (platform::temp_dir() / "bench-terminal-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  const fs::path folder = pattern;
  sample() = write_sample(folder / "output.txt");
  {
    std::ofstream script(folder / "powershell");
    script << "#!/bin/sh\nstty -opost -echo\nprintf R\nIFS= read -r line\nexec cat '" << sample().file.string()
           << "'\n";
  }
  fs::permissions(folder / "powershell", fs::perms::owner_all);
  platform::env_store::set("PATH", folder.string() + ":" + platform::env_store::get("PATH").value_or("/usr/bin:/bin"));
  platform::env_store::set("MIREVAL_REG_STORE", (folder / "registry.json").string());
}

}  // namespace
}  // namespace mireval::app

int main(int argc, char** argv) {
  try {
    mireval::app::prepare();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench-terminal_output: %s\n", e.what());
    return 1;
  }
  mireval::app::run_and_exit(mireval::generated::test_page(), argc, argv, mireval::webview::run_application);
}
