// Listing the Codex session history against `wc -l` over the same files (its file list handed
// over with --files0-from, so any count fits): both read every byte of every log. The logs are
// like real ones: about 60 KB each, Chinese text, half of them titled in the session index and
// half needing the title scan from the end of the log. Each pair times one listing, then one
// `wc -l`, warm (after a first run that reads the files into the page cache); the figure is
// the median of the per-pair ratios listing / wc.
// Usage: bench-session_history [LOGS] [PAIRS]   (LOGS: 500, 5000 or 50000, say)
#include <fmt/format.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/pair_ratios.hpp"
#include "commands/session_history/session_listing.hpp"
#include "platform/process.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kLogBytes = 60 * 1024;

template <typename F>
double seconds(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One answer line of the assistant: Chinese text with some code-like ASCII, as real logs hold.
std::string answer_line(int log, int line) {
  return fmt::format(
      R"({{"timestamp":"2026-01-01T00:{:02}:{:02}Z","type":"response_item","payload":{{"type":"message","role":"assistant","content":[{{"type":"output_text","text":"第 {} 行：我已经检查了项目的配置文件，修改了 src/main.rs 中的错误处理，并且补充了单元测试。接下来运行 cargo test 确认所有测试通过。会话 {}"}}]}}}})",
      line / 60 % 60, line % 60, line, log);
}

// Writes the logs and the session index; answers the logs' paths.
std::vector<std::string> write_logs(const fs::path& codex, int count) {
  std::vector<std::string> files;
  std::ofstream index(codex / "session_index.jsonl");
  for (int i = 0; i < count; ++i) {
    const fs::path folder =
        codex / "sessions" / "2026" / fmt::format("{:02}", i % 12 + 1) / fmt::format("{:02}", i % 28 + 1);
    fs::create_directories(folder);
    const fs::path file = folder / fmt::format("rollout-2026-01-01T00-00-00-{:06}.jsonl", i);
    std::string text = fmt::format(
        R"({{"timestamp":"2026-01-01T00:00:00Z","type":"session_meta","payload":{{"id":"session-{}","cwd":"C:\\work\\项目-{}","originator":"codex_cli_rs"}}}})",
        i, i % 50);
    text += '\n';
    for (int line = 1; text.size() < kLogBytes; ++line) text += answer_line(i, line) + '\n';
    // The title: in the index for even logs; for odd ones only at the log's end, behind the
    // events that follow the task's completion.
    text += fmt::format(
        R"({{"type":"event_msg","payload":{{"type":"task_complete","last_agent_message":"完成了第 {} 个任务"}}}})", i);
    text += '\n';
    for (int tail = 0; tail < 3; ++tail) {
      text +=
          R"({"type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"input_tokens":12345,"output_tokens":678}}}})";
      text += '\n';
    }
    std::ofstream(file, std::ios::binary) << text;
    if (i % 2 == 0) index << fmt::format(R"({{"id":"session-{}","thread_name":"索引里的标题 {}"}})", i, i) << '\n';
    files.push_back(file.string());
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mireval;
  const int count = argc > 1 ? std::stoi(argv[1]) : 5000;
  const int pairs = argc > 2 ? std::stoi(argv[2]) : 7;
  std::string pattern = (fs::temp_directory_path() / "bench-session-history-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path home = pattern;
  fs::create_directories(home / ".codex");
  const auto files = write_logs(home / ".codex", count);
  {
    std::ofstream list(home / "files0", std::ios::binary);
    for (const auto& file : files) list << file << '\0';
  }

  std::size_t listed = 0;
  auto list = [&] {
    auto items = session_history::list_sessions_in(home, "codex");
    listed = items ? items->size() : 0;
  };
  platform::ProcessRequest wc;
  wc.program = "wc";
  wc.args = {"-l", "--files0-from=" + (home / "files0").string()};
  bool wc_ok = true;
  auto count_lines = [&] {
    auto run = platform::run_process(wc);
    wc_ok = wc_ok && run && run->exit_code == 0;
  };

  list();  // warm the page cache
  count_lines();
  std::vector<double> ratios, listings, counts;
  for (int pair = 0; pair < pairs; ++pair) {
    listings.push_back(seconds(list));
    counts.push_back(seconds(count_lines));
    ratios.push_back(listings.back() / counts.back());
  }
  fs::remove_all(home);
  if (listed != static_cast<std::size_t>(count) || !wc_ok) {
    fmt::print(stderr, "bench-session_history: listed {} of {} logs, wc {}\n", listed, count, wc_ok ? "ran" : "failed");
    return 1;
  }
  const auto ratio = bench::summary_of(ratios);
  const double listing = bench::median_of(listings);
  const double counting = bench::median_of(counts);
  fmt::print(
      "{} logs of about {} KB, {} pairs; medians: list_session_history {:.1f} ms ({:.1f} us per log), "
      "baseline wc -l --files0-from {:.1f} ms ({:.1f} us per log)\n",
      count, kLogBytes / 1024, pairs, listing * 1e3, listing * 1e6 / count, counting * 1e3, counting * 1e6 / count);
  fmt::print("ratio listing / wc -l, per pair: median {:.2f}, min {:.2f}, max {:.2f}  (target <= 2.00)\n", ratio.median,
             ratio.min, ratio.max);
  return 0;
}
