#include "window_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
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
constexpr const char* kWatchModule = "libbench-window-watch.so";

// This process's environment with the `settings` ("NAME=VALUE") in place of any of the same names.
std::vector<std::string> window_environment(const std::vector<std::string>& settings) {
  std::vector<std::string> env = settings;
  const auto is_set = [&settings](std::string_view entry) {
    return std::any_of(settings.begin(), settings.end(), [entry](const std::string& setting) {
      return entry.substr(0, entry.find('=') + 1) == setting.substr(0, setting.find('=') + 1);
    });
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!is_set(*entry)) env.emplace_back(*entry);
  }
  return env;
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

double wall_clock_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string js_string(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

void write_tool(const fs::path& folder, const std::string& name, const std::string& body) {
  fs::create_directories(folder);
  std::ofstream(folder / name) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(folder / name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

fs::path write_installed_tools(const fs::path& folder) {
  write_tool(folder, "git", "echo git version 2.47.1");
  write_tool(folder, "node", "echo v22.14.0");
  write_tool(folder, "npm", "echo 10.9.2");
  write_tool(folder, "python", "echo Python 3.12.8");
  write_tool(folder, "codex", "echo codex-cli 0.5.0");
  return folder;
}

std::expected<WindowProcess, std::string> start_window(Page page, const std::string& query, const fs::path& tools,
                                                       const fs::path& other_program) {
  const fs::path bin = platform::current_executable_dir();
  const fs::path app = other_program.empty() ? bin / "mireval-agent" : other_program;
  const std::string program = page == Page::App ? app.string() : platform::current_executable().string();
  const std::string module = (bin / kWatchModule).string();
  if (!fs::exists(program) || !fs::exists(module)) return std::unexpected("missing " + program + " or " + module);
  std::vector<std::string> env = window_environment(
      {"PATH=" + tools.string(), "GTK_MODULES=" + module, fmt::format("MIREVAL_BENCH_REPORT_FD={}", kReportFd),
       fmt::format("MIREVAL_BENCH_PARENT={}", getpid()), "MIREVAL_BENCH_QUERY=" + query});
  std::vector<const char*> envp;
  for (const std::string& entry : env) envp.push_back(entry.c_str());
  envp.push_back(nullptr);
  std::vector<const char*> argv = {program.c_str()};
  if (page == Page::Plain) argv.push_back(kPlainWindowArgument);
  argv.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::unexpected("cannot make a pipe");
  WindowProcess window;
  window.started_ms = wall_clock_ms();
  window.pid = fork();
  if (window.pid < 0) return std::unexpected("cannot start the window");
  if (window.pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(fds[1], kReportFd);  // dup2 clears close-on-exec on the copy
    execve(program.c_str(), const_cast<char* const*>(argv.data()), const_cast<char* const*>(envp.data()));
    _exit(127);
  }
  close(fds[1]);
  window.report_fd = fds[0];
  return window;
}

std::expected<std::string, std::string> wait_for_report(const WindowProcess& window, std::chrono::seconds timeout,
                                                        const std::function<void()>& between,
                                                        std::chrono::milliseconds every) {
  std::string text;
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + timeout;
  while (!text.ends_with('\n')) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) return std::unexpected("the window reported nothing in time");
    pollfd ready{window.report_fd, POLLIN, 0};
    const int waited = between ? static_cast<int>(std::min(left, every).count()) : static_cast<int>(left.count());
    const int polled = poll(&ready, 1, waited);
    if (polled < 0) return std::unexpected("the window reported nothing in time");
    if (polled == 0) {
      if (!between) return std::unexpected("the window reported nothing in time");
      between();
      continue;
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
