// Listing the Codex session history over 5,000 generated logs of 200 lines each, against
// `wc -l` over the same files: both read every byte; the listing also checks the UTF-8 of
// each log and parses the lines it needs (the first, for the meta line, and the last, for the
// title). The listing is timed warm, after one run that reads the files into the page cache.
#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "commands/session_history/session_listing.hpp"
#include "platform/process.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLogs = 5000;
constexpr int kLinesPerLog = 200;

template <typename F>
double best_seconds(int runs, F&& f) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

std::vector<std::string> write_logs(const fs::path& sessions) {
  std::vector<std::string> files;
  for (int i = 0; i < kLogs; ++i) {
    const fs::path folder = sessions / "2026" / fmt::format("{:02}", i % 12 + 1) / fmt::format("{:02}", i % 28 + 1);
    fs::create_directories(folder);
    const fs::path file = folder / fmt::format("rollout-{:05}.jsonl", i);
    std::ofstream out(file);
    out << fmt::format(R"({{"type":"session_meta","payload":{{"id":"session-{}","cwd":"C:\\work\\project-{}"}}}})", i,
                       i % 50)
        << '\n';
    for (int line = 1; line < kLinesPerLog - 1; ++line) {
      out << fmt::format(
                 R"({{"timestamp":"2026-01-01T00:00:{:02}Z","type":"response_item","payload":{{"type":"message","role":"assistant","content":[{{"type":"output_text","text":"line {} of the answer, 写好了"}}]}}}})",
                 line % 60, line)
          << '\n';
    }
    out << fmt::format(R"({{"type":"event_msg","payload":{{"type":"task_complete","last_agent_message":"Done {}"}}}})",
                       i)
        << '\n';
    files.push_back(file.string());
  }
  return files;
}

}  // namespace

int main() {
  using namespace mireval;
  std::string pattern = (fs::temp_directory_path() / "bench-session-history-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path home = pattern;
  const auto files = write_logs(home / ".codex" / "sessions");

  std::size_t listed = 0;
  auto list = [&] {
    auto items = session_history::list_sessions_in(home, "codex");
    listed = items ? items->size() : 0;
  };
  list();  // warm the page cache
  const double listing = best_seconds(5, list);

  platform::ProcessRequest wc;
  wc.program = "wc";
  wc.args = {"-l"};
  wc.args.insert(wc.args.end(), files.begin(), files.end());
  bool wc_ok = true;
  const double counting = best_seconds(5, [&] { wc_ok = wc_ok && platform::run_process(wc).has_value(); });

  fs::remove_all(home);
  if (listed != kLogs || !wc_ok) {
    fmt::print(stderr, "bench-session_history: listed {} of {} logs, wc {}\n", listed, kLogs, wc_ok ? "ran" : "failed");
    return 1;
  }
  fmt::print("list_session_history: {} logs of {} lines in {:.1f} ms, {:.1f} us per log\n", kLogs, kLinesPerLog,
             listing * 1e3, listing * 1e6 / kLogs);
  fmt::print("wc -l over the same files: {:.1f} ms, {:.1f} us per log\n", counting * 1e3, counting * 1e6 / kLogs);
  fmt::print("ratio listing / wc -l: {:.2f}\n", listing / counting);
  return 0;
}
