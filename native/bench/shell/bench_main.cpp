// bench-shell: the window with the bridge test page, which measures on its own once it finds
// the benchmark's commands: 1,000 command round trips with a 1 KB payload against 1,000
// fetches of the same payload from a loopback HTTP server, and 10,000 events from a worker
// thread against a streamed fetch of 10,000 lines. Run it through run-bench beside it.
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/command_table.hpp"
#include "app/startup.hpp"
#include "generated/test_page.hpp"
#include "platform/environment.hpp"

namespace mireval::app {
namespace {

void print_report(const std::string& text) {
  const auto report = nlohmann::json::parse(text, nullptr, false);
  if (report.is_discarded() || !report.value("ok", false)) {
    std::fprintf(stderr, "bench-shell: the benchmark failed: %s\n", text.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  const double trip = report["roundTripMs"].get<double>();
  const double fetch = report["fetchMs"].get<double>();
  const double events = report["eventsMs"].get<double>();
  const double stream = report["streamMs"].get<double>();
  std::printf("%s", fmt::format("command round trip (1 KB), median of 1,000: {:.3f} ms; fetch to loopback: {:.3f} ms; "
                                "ratio {:.2f}\n",
                                trip, fetch, trip / fetch)
                        .c_str());
  std::printf("%s", fmt::format("10,000 events from a worker thread, median of 5: {:.1f} ms; streamed fetch of 10,000 "
                                "lines: {:.1f} ms; ratio {:.2f}\n",
                                events, stream, events / stream)
                        .c_str());
  std::fflush(stdout);
  std::_Exit(0);
}

const CommandRegistrar kRows{
    {"bench_config", {}, Mode::Sync,
     [](CommandContext&, const Args&) -> CommandResult {
       const auto url = platform::env_store::get("MIREVAL_BENCH_FETCH_URL");
       if (!url) return std::unexpected("MIREVAL_BENCH_FETCH_URL is not set");
       return Json{{"fetchUrl", *url}};
     }},
    {"bench_report", {{"report", ArgKind::Text}}, Mode::Sync,
     [](CommandContext&, const Args& args) -> CommandResult {
       print_report(args.text(0));
       return Json(nullptr);
     }},
};

}  // namespace
}  // namespace mireval::app

int main(int argc, char** argv) {
  mireval::app::run_and_exit(mireval::generated::test_page(), argc, argv, mireval::webview::run_application);
}
