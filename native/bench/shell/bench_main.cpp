// bench-shell: the window with the bridge test page, which measures on its own once it finds
// the benchmark's commands, in pairs: 100 blocks of ten command round trips with a 1 KB payload
// against blocks of ten fetches of the same payload from a loopback HTTP server, and 7 runs of
// 10,000 events from a worker thread against a streamed fetch of 10,000 lines. Run it through
// run-bench beside it.
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "bench/pair_ratios.hpp"
#include "app/command_table.hpp"
#include "app/startup.hpp"
#include "generated/test_page.hpp"
#include "platform/environment.hpp"

namespace mireval::app {
namespace {

std::vector<double> numbers(const nlohmann::json& list) {
  std::vector<double> values;
  for (const auto& value : list) values.push_back(value.get<double>());
  return values;
}

// One line: the median of side A, of its baseline B, and of the per-pair ratios A/B.
void print_pairs(const char* what, const char* baseline, const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) ratios.push_back(a[i] / b[i]);
  const bench::RatioSummary ratio = bench::summary_of(ratios);
  std::printf("%s",
              fmt::format("{}, {} pairs: median {:.3f} ms; {}: median {:.3f} ms; ratio median {:.2f} (min {:.2f}, "
                          "max {:.2f})\n",
                          what, ratios.size(), bench::median_of(a), baseline, bench::median_of(b), ratio.median,
                          ratio.min, ratio.max)
                  .c_str());
}

void print_report(const std::string& text) {
  const auto report = nlohmann::json::parse(text, nullptr, false);
  if (report.is_discarded() || !report.value("ok", false)) {
    std::fprintf(stderr, "bench-shell: the benchmark failed: %s\n", text.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  print_pairs("command round trip (1 KB, per call of a block of ten)", "fetch of 1 KB from a loopback server",
              numbers(report["trips"]), numbers(report["fetches"]));
  print_pairs("10,000 events from a worker thread", "streamed fetch of 10,000 lines", numbers(report["events"]),
              numbers(report["streams"]));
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
              const auto url = platform::env_store::get("MIREVAL_BENCH_FETCH_URL");
              if (!url) return std::unexpected("MIREVAL_BENCH_FETCH_URL is not set");
              return Json{{"fetchUrl", *url}};
            }),
    command<ReportArgs>("bench_report", Mode::Sync,
                        [](CommandContext&, const ReportArgs& args) -> CommandResult {
                          print_report(args.report);
                          return Json(nullptr);
                        }),
};

}  // namespace
}  // namespace mireval::app

int main(int argc, char** argv) {
  mireval::app::run_and_exit(mireval::generated::test_page(), argc, argv, mireval::webview::run_application);
}
