#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/posix/exec_args.hpp"
#include "platform/posix/unique_fd.hpp"

namespace mireval::platform {
namespace {

using Fd = UniqueFd;

struct Pipe {
  Fd read;
  Fd write;
};

std::expected<Pipe, OsError> make_pipe() {
  int fds[2];
  // Close-on-exec, so a child started at the same moment on another thread never holds them.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(last_os_error());
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

std::int32_t exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

struct SpawnPlan {
  std::filesystem::path program;
  std::vector<std::string> argv;
  std::vector<std::string> envp;
};

std::expected<SpawnPlan, OsError> plan(const ProcessRequest& request) {
  Environment env = request.env ? *request.env : env_store::snapshot();
  auto program = resolve_program(request.program, env);
  if (!program) return std::unexpected(os_error(ENOENT));
  SpawnPlan p{*program, {request.program}, environment_lines(env)};
  p.argv.insert(p.argv.end(), request.args.begin(), request.args.end());
  return p;
}

// posix_spawn with the given file actions and attributes; answers the child's pid.
std::expected<pid_t, OsError> spawn(SpawnPlan& p, posix_spawn_file_actions_t* actions, posix_spawnattr_t* attr) {
  auto argv = c_strings(p.argv);
  auto envp = c_strings(p.envp);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, p.program.c_str(), actions, attr, argv.data(), envp.data());
  if (rc != 0) return std::unexpected(os_error(rc));
  return pid;
}

// Sets up standard input (from `stdin_fd`, else /dev/null) and the working folder.
int common_actions(posix_spawn_file_actions_t* actions, const ProcessRequest& request, int stdin_fd = -1) {
  int rc = stdin_fd >= 0 ? posix_spawn_file_actions_adddup2(actions, stdin_fd, STDIN_FILENO)
                         : posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (rc == 0 && request.cwd) rc = posix_spawn_file_actions_addchdir_np(actions, request.cwd->c_str());
  return rc;
}

void write_all_ignoring_errors(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the child closed its input: the rest is of no use to it
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

using Clock = std::chrono::steady_clock;

// How long the pipes are still read after the child exited while something else holds them.
constexpr auto kExitGrace = std::chrono::milliseconds(100);

// Milliseconds until `when`, rounded up, for poll.
int millis_until(Clock::time_point when) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

struct Waited {
  int status = 0;
  bool timed_out = false;
};

// Reads both pipes without letting either fill up, until they end or the grace after the
// child's exit is over, and reaps the child. A child that outlives `deadline` is killed (with
// its process group when it has one of its own).
std::expected<Waited, OsError> drain_and_wait(pid_t pid, bool own_group, int out_fd, int err_fd, std::string& out,
                                              std::string& err, std::optional<Clock::time_point> deadline) {
  // Readable once the child has exited; older kernels have none, and the child is then looked
  // at every few milliseconds.
  Fd exit_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {exit_fd.get(), POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  Waited waited;
  bool reaped = false;
  std::optional<Clock::time_point> grace_end;
  char buffer[65536];
  for (;;) {
    if (reaped && (open_count == 0 || Clock::now() >= *grace_end)) break;
    if (!reaped && deadline && Clock::now() >= *deadline) {
      ::kill(own_group ? -pid : pid, SIGKILL);
      waited.timed_out = true;
      deadline.reset();
    }
    int wait_ms = reaped ? millis_until(*grace_end) : deadline ? millis_until(*deadline) : -1;
    if (!reaped && exit_fd.get() < 0) wait_ms = wait_ms < 0 ? 10 : std::min(wait_ms, 10);
    if (::poll(fds, 3, wait_ms) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_count;
      }
    }
    if (!reaped && (exit_fd.get() < 0 || fds[2].revents != 0) && ::waitpid(pid, &waited.status, WNOHANG) == pid) {
      reaped = true;
      fds[2].fd = -1;
      grace_end = Clock::now() + kExitGrace;
    }
  }
  while (!reaped && ::waitpid(pid, &waited.status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(last_os_error());
  }
  return waited;
}

}  // namespace

std::expected<ProcessOutput, OsError> run_process(const ProcessRequest& request) {
  auto p = plan(request);
  if (!p) return std::unexpected(p.error());
  auto out_pipe = make_pipe();
  if (!out_pipe) return std::unexpected(out_pipe.error());
  auto err_pipe = make_pipe();
  if (!err_pipe) return std::unexpected(err_pipe.error());
  std::optional<Pipe> in_pipe;
  if (request.stdin_data) {
    auto made = make_pipe();
    if (!made) return std::unexpected(made.error());
    in_pipe.emplace(std::move(*made));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  int rc = common_actions(&actions, request, in_pipe ? in_pipe->read.get() : -1);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, out_pipe->write.get(), STDOUT_FILENO);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, err_pipe->write.get(), STDERR_FILENO);
  // A child that may have to be ended gets a process group of its own, so that what it
  // started ends with it.
  const bool own_group = request.timeout.has_value();
  if (rc == 0 && own_group) rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  if (rc != 0) {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return std::unexpected(os_error(rc));
  }
  const auto started_at = Clock::now();
  auto pid = spawn(*p, &actions, &attr);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (!pid) return std::unexpected(pid.error());

  out_pipe->write.reset();
  err_pipe->write.reset();
  std::thread feeder;
  if (in_pipe) {
    in_pipe->read.reset();
    // Fed from a thread of its own, so a child that writes much before reading cannot
    // deadlock against us.
    feeder = std::thread([fd = std::move(in_pipe->write), &data = *request.stdin_data]() mutable {
      // A child that exits without reading must give EPIPE here, not kill us with SIGPIPE.
      sigset_t pipe_signal;
      sigemptyset(&pipe_signal);
      sigaddset(&pipe_signal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
      write_all_ignoring_errors(fd.get(), data);
    });
  }
  ProcessOutput output;
  std::optional<Clock::time_point> deadline;
  if (request.timeout) deadline = started_at + *request.timeout;
  auto waited = drain_and_wait(*pid, own_group, out_pipe->read.get(), err_pipe->read.get(), output.stdout_bytes,
                               output.stderr_bytes, deadline);
  out_pipe->read.reset();
  err_pipe->read.reset();
  if (feeder.joinable()) feeder.join();
  if (!waited) return std::unexpected(waited.error());
  if (waited->timed_out) return std::unexpected(os_error(ETIMEDOUT));
  output.exit_code = exit_code_of(waited->status);
  return output;
}

std::expected<void, OsError> start_detached(const ProcessRequest& request) {
  auto p = plan(request);
  if (!p) return std::unexpected(p.error());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int rc = common_actions(&actions, request);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own session, so that it outlives this process and no terminal signal reaches it.
  if (rc == 0) rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  if (rc != 0) {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return std::unexpected(os_error(rc));
  }
  auto pid = spawn(*p, &actions, &attr);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (!pid) return std::unexpected(pid.error());
  // Reap it when it ends, so no zombie stays behind while the application runs.
  std::thread([child = *pid] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

std::filesystem::path current_executable() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}

std::filesystem::path current_executable_dir() {
  const auto exe = current_executable();
  std::error_code ec;
  if (exe.empty()) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

}  // namespace mireval::platform
