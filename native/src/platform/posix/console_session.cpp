#include "platform/posix/console_session.hpp"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/unique_fd.hpp"

namespace mireval::platform {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);
// A process may start another one while it is being killed; each round takes what is left.
constexpr int kKillRounds = 10;

// A live process (not a zombie) whose session is the one `leader` leads.
bool is_member(pid_t pid, pid_t leader) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // "pid (name) state ppid pgrp session ...": the name may hold anything, ")" included.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return false;
  char state = 0;
  int session = 0;
  if (std::sscanf(text.c_str() + close + 1, " %c %*d %*d %d", &state, &session) != 2) return false;
  return session == leader && state != 'Z' && state != 'X';
}

std::vector<pid_t> members_of(pid_t leader) {
  std::vector<pid_t> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().native();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid != leader && is_member(pid, leader)) out.push_back(pid);
  }
  return out;
}

// Through syscall: Debian 12's <sys/pidfd.h> declares its functions without C linkage.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
void send_through_pidfd(int pidfd, int signal) { ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0); }

// Signals the process only while it is still a member: once the pidfd holds it, its number
// cannot pass to another process, so the check made after opening it is the one that counts.
void signal_member(pid_t pid, pid_t leader, int signal) {
  const int fd = open_pidfd(pid);
  if (fd < 0) {
    // ESRCH: it has gone. Otherwise the kernel has no pidfds for us: the plain kill leaves
    // the short window in which an ending process's number could be taken again.
    if (errno != ESRCH && is_member(pid, leader)) ::kill(pid, signal);
    return;
  }
  const UniqueFd pinned(fd);
  if (is_member(pid, leader)) send_through_pidfd(pinned.get(), signal);
}

}  // namespace

void end_session_members(pid_t leader, std::chrono::milliseconds grace) {
  auto left = members_of(leader);
  if (left.empty()) return;
  for (const pid_t pid : left) {
    signal_member(pid, leader, SIGHUP);
    signal_member(pid, leader, SIGCONT);
  }
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollInterval);
    left = members_of(leader);
  }
  for (int round = 0; round < kKillRounds && !left.empty(); ++round) {
    for (const pid_t pid : left) signal_member(pid, leader, SIGKILL);
    std::this_thread::sleep_for(kPollInterval);
    left = members_of(leader);
  }
}

}  // namespace mireval::platform
