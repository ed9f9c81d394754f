#include "window_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/process.hpp"

namespace fs = std::filesystem;

namespace mireval::bench {
namespace {

constexpr int kReportFd = 3;

double wall_clock_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fields of /proc/PID/stat after the program's name, which may hold spaces and
// parentheses: from its last ')' on (") S PPID ..."); empty when the process is gone.
std::string stat_after_name(pid_t pid) {
  const std::string stat = read_text(fmt::format("/proc/{}/stat", pid));
  const auto close = stat.rfind(')');
  return close == std::string::npos ? std::string() : stat.substr(close);
}

pid_t parent_of(pid_t pid) {
  const std::string fields = stat_after_name(pid);
  const std::size_t field = fields.find_first_of("0123456789", 4);  // after ") S "
  if (fields.empty() || field == std::string::npos) return 0;
  pid_t parent = 0;
  std::from_chars(fields.data() + field, fields.data() + fields.size(), parent);
  return parent;
}

std::vector<pid_t> tree_of(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc", fs::directory_options::skip_permission_denied)) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    if (std::from_chars(name.data(), name.data() + name.size(), pid).ptr != name.data() + name.size()) continue;
    children.emplace(parent_of(pid), pid);
  }
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const auto [first, last] = children.equal_range(tree[i]);
    for (auto it = first; it != last; ++it) tree.push_back(it->second);
  }
  return tree;
}

double pss_mib(pid_t pid) {
  std::ifstream in(fmt::format("/proc/{}/smaps_rollup", pid));
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("Pss:")) continue;
    const std::size_t digits = line.find_first_of("0123456789");
    double kib = 0;
    if (digits != std::string::npos) std::from_chars(line.data() + digits, line.data() + line.size(), kib);
    return kib / 1024.0;  // the line is in kB
  }
  return 0;
}

std::string program_of(pid_t pid) {
  const std::string cmdline = read_text(fmt::format("/proc/{}/cmdline", pid));
  return fs::path(cmdline.substr(0, cmdline.find('\0'))).filename().string();
}

bool is_gone(pid_t pid) {
  const std::string fields = stat_after_name(pid);
  return fields.empty() || fields.starts_with(") Z");
}

}  // namespace

std::expected<WindowProcess, std::string> start_window(Page page, const std::vector<std::string>& watch) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::unexpected("cannot make a pipe");
  const std::string program = platform::current_executable().string();
  const std::string fd_text = std::to_string(kReportFd);
  const char* page_name = page == Page::App ? "app" : "plain";
  WindowProcess window;
  window.started_ms = wall_clock_ms();
  window.pid = fork();
  if (window.pid < 0) return std::unexpected("cannot start the window");
  if (window.pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(fds[1], kReportFd);
    std::vector<const char*> argv = {program.c_str(), kWindowArgument, page_name, fd_text.c_str()};
    for (const std::string& arg : watch) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    execv(program.c_str(), const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  close(fds[1]);
  window.report_fd = fds[0];
  return window;
}

std::expected<std::string, std::string> wait_for_report(const WindowProcess& window, std::chrono::seconds timeout) {
  std::string text;
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + timeout;
  while (!text.ends_with('\n')) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    pollfd ready{window.report_fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
      return std::unexpected("the window reported nothing in time");
    }
    char chunk[256];
    const ssize_t got = read(window.report_fd, chunk, sizeof chunk);
    if (got <= 0) return std::unexpected("the window ended before it reported");
    text.append(chunk, static_cast<std::size_t>(got));
  }
  text.pop_back();
  return text;
}

std::expected<PaintReport, std::string> wait_for_paint(const WindowProcess& window, std::chrono::seconds timeout) {
  auto report = wait_for_report(window, timeout);
  if (!report) return std::unexpected(report.error());
  const std::string& text = *report;
  constexpr std::string_view kPrefix = "painted ";
  const auto unreadable = [&text] { return std::unexpected("the window's report is unreadable: " + text); };
  if (!text.starts_with(kPrefix)) return unreadable();
  PaintReport paint;
  const char* const end = text.data() + text.size();
  const auto wall = std::from_chars(text.data() + kPrefix.size(), end, paint.wall_ms);
  if (wall.ec != std::errc{} || wall.ptr == end || *wall.ptr != ' ' ||
      std::from_chars(wall.ptr + 1, end, paint.page_ms).ec != std::errc{}) {
    return unreadable();
  }
  return paint;
}

std::vector<ProcessMemory> memory_of_tree(pid_t root) {
  std::vector<ProcessMemory> memory;
  for (const pid_t pid : tree_of(root)) memory.push_back({pid, program_of(pid), pss_mib(pid)});
  return memory;
}

void stop_window(WindowProcess& window) {
  const std::vector<pid_t> tree = tree_of(window.pid);
  kill(window.pid, SIGTERM);
  waitpid(window.pid, nullptr, 0);
  close(window.report_fd);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (const pid_t pid : tree) {
    while (pid != window.pid && !is_gone(pid) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  window.pid = -1;
}

}  // namespace mireval::bench
