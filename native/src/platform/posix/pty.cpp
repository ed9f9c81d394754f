// Pseudo consoles on Linux: posix_openpt and a fork of our own.
//
// forkpty is not used: it leaves the slave side inheritable, so a process started at that moment
// by another thread would keep the session's output open for as long as it lives. Here every
// descriptor is close-on-exec from its creation; only the child's standard streams survive
// its exec. The child leads a session and a process group of its own, with the slave as its
// controlling terminal: whatever it starts in the console stays in that session and ends with
// it.
//
// The master is non-blocking, so that neither the reader nor the writer can be held past the
// end of the program: both wait in poll, also on the wake-up pipe.
#include "platform/pty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/os_error.hpp"
#include "platform/posix/console_session.hpp"
#include "platform/posix/exec_args.hpp"
#include "platform/posix/unique_fd.hpp"
#include "platform/process.hpp"

namespace mireval::platform {
namespace {

std::string os_text(int code) { return os_error(code).text(); }

// How long the other processes of a console's session have, after its program has ended, to
// end by themselves once hung up.
constexpr auto kHangUpGrace = std::chrono::milliseconds(300);

// What the master side, the reader, the writer and the child's watcher share: the master
// descriptor (closed when the last of them lets go) and a wake-up pipe that tells the reader
// to finish once what is already buffered has been read, and the writer to give up (the
// console was released, or the program exited).
struct ConsoleCore {
  UniqueFd master;
  UniqueFd wake_read;
  UniqueFd wake_write;
  std::once_flag woken;

  void wake() {
    std::call_once(woken, [this] {
      const char byte = 1;
      [[maybe_unused]] const ssize_t n = ::write(wake_write.get(), &byte, 1);
    });
  }
};

class PosixReader final : public PtyReader {
 public:
  explicit PosixReader(std::shared_ptr<ConsoleCore> core) : core_(std::move(core)) {}

  std::expected<std::size_t, std::string> read(char* buffer, std::size_t capacity) override {
    while (true) {
      pollfd fds[2] = {{core_->master.get(), POLLIN, 0}, {core_->wake_read.get(), POLLIN, 0}};
      // Once woken, only what is already there is read.
      const int ready = ::poll(fds, draining_ ? 1 : 2, draining_ ? 0 : -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(last_os_error().text());
      }
      if (fds[0].revents != 0) {
        // Bounded, so that programs still writing after the wake-up cannot hold it open.
        if (draining_ && drained_ >= kDrainLimit) return 0;
        const ssize_t n = ::read(core_->master.get(), buffer, capacity);
        if (n > 0) {
          if (draining_) drained_ += static_cast<std::size_t>(n);
          return static_cast<std::size_t>(n);
        }
        if (n == 0) return 0;
        if (errno == EINTR || errno == EAGAIN) continue;
        // EIO: every holder of the slave side has closed it.
        if (errno == EIO) return 0;
        return std::unexpected(last_os_error().text());
      }
      if (draining_) return 0;
      if (fds[1].revents != 0) draining_ = true;
    }
  }

 private:
  static constexpr std::size_t kDrainLimit = 1 << 20;
  std::shared_ptr<ConsoleCore> core_;
  bool draining_ = false;
  std::size_t drained_ = 0;
};

class PosixWriter final : public PtyWriter {
 public:
  explicit PosixWriter(std::shared_ptr<ConsoleCore> core) : core_(std::move(core)) {}

  // Waits while the program does not read; gives up when it has ended or the console was
  // released, with the error a write to a console without its program gets.
  std::expected<void, std::string> write_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      pollfd fds[2] = {{core_->master.get(), POLLOUT, 0}, {core_->wake_read.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(last_os_error().text());
      }
      if (fds[1].revents != 0) return std::unexpected(os_text(EIO));
      const ssize_t n = ::write(core_->master.get(), bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return std::unexpected(last_os_error().text());
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }

  // Writes go straight to the console; nothing is held back.
  std::expected<void, std::string> flush() override { return {}; }

 private:
  std::shared_ptr<ConsoleCore> core_;
};

// The child's pid stays valid (alive or a zombie) until `reaped` is set, so a kill under the
// lock never reaches a process that merely reuses the number.
struct ChildState {
  pid_t pid = -1;
  std::mutex mutex;
  bool reaped = false;
};

// Waits for the child to exit and wakes the reader and the writer: the console's output and
// input end with it. Then ends the rest of its session, and only then reaps it, so that its
// number (the session id) stays taken meanwhile.
void watch_child(std::shared_ptr<ChildState> child, std::shared_ptr<ConsoleCore> core) {
  try {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(child->pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    core->wake();
    try {
      end_session_members(child->pid, kHangUpGrace);
    } catch (...) {
      // What is left of the session ends when it lets go of the console, or never; the
      // child is reaped all the same.
    }
    std::lock_guard lock(child->mutex);
    int status = 0;
    while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
    }
    child->reaped = true;
  } catch (...) {
    // Nothing to report to: the console then ends when it is released.
  }
}

class PosixChild final : public PtyChild {
 public:
  explicit PosixChild(std::shared_ptr<ChildState> state) : state_(std::move(state)) {}

  // Kills the program's process group at once; its watcher then ends the rest of the session.
  std::expected<void, std::string> kill() override {
    std::lock_guard lock(state_->mutex);
    if (state_->reaped) return {};
    if (::kill(-state_->pid, SIGKILL) != 0) return std::unexpected(last_os_error().text());
    return {};
  }

 private:
  std::shared_ptr<ChildState> state_;
};

// Everything the child needs, prepared before the fork: after it only async-signal-safe calls
// are allowed.
struct ExecPlan {
  std::string path;
  std::vector<std::string> argv_texts;
  std::vector<std::string> env_texts;
  std::optional<std::filesystem::path> cwd;
};

[[noreturn]] void exec_child(const ExecPlan& plan, char* const* argv, char* const* envp, int slave, int error_pipe) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::signal(sig, SIG_DFL);
  }
  ::setsid();
  ::ioctl(slave, TIOCSCTTY, 0);
  // dup2 onto itself would keep close-on-exec: a slave among 0-2 is moved out of the way first.
  if (slave <= 2) slave = ::fcntl(slave, F_DUPFD_CLOEXEC, 3);
  for (int fd = 0; fd <= 2; ++fd) ::dup2(slave, fd);
  // A folder that cannot be entered after all leaves the child in the current one.
  if (plan.cwd) {
    [[maybe_unused]] const int ignored = ::chdir(plan.cwd->c_str());
  }
  ::execve(plan.path.c_str(), argv, envp);
  const int code = errno;
  [[maybe_unused]] const ssize_t n = ::write(error_pipe, &code, sizeof code);
  ::_exit(127);
}

std::string describe_start(const ExecPlan& plan) {
  std::string line;
  for (const auto& arg : plan.argv_texts) line += (line.empty() ? "" : " ") + arg;
  return "exec `" + line + "` in cwd `" + (plan.cwd ? plan.cwd->string() : std::string()) + "` failed: ";
}

class PosixConsole final : public PseudoConsole {
 public:
  explicit PosixConsole(std::shared_ptr<ConsoleCore> core) : core_(std::move(core)) {}
  // Releasing the master side closes the console: the reader finishes what is buffered.
  ~PosixConsole() override { core_->wake(); }

  std::expected<void, std::string> resize(PtySize size) override {
    winsize ws{size.rows, size.cols, 0, 0};
    if (::ioctl(core_->master.get(), TIOCSWINSZ, &ws) != 0) {
      return std::unexpected("failed to resize console to " + std::to_string(size.cols) + "x" +
                             std::to_string(size.rows) + ": " + last_os_error().text());
    }
    return {};
  }

  std::expected<std::unique_ptr<PtyChild>, std::string> spawn(const PtyCommand& command) override {
    if (spawned_) return std::unexpected(std::string("a program already runs in this console"));
    ExecPlan plan;
    auto resolved = resolve_program(command.program, command.env);
    plan.path = resolved ? resolved->string() : command.program;
    plan.argv_texts.push_back(command.program);
    plan.argv_texts.insert(plan.argv_texts.end(), command.args.begin(), command.args.end());
    plan.env_texts = environment_lines(command.env);
    plan.cwd = pty_working_folder(command.cwd, command.env);
    auto argv = c_strings(plan.argv_texts);
    auto envp = c_strings(plan.env_texts);

    char name[128];
    if (const int rc = ::ptsname_r(core_->master.get(), name, sizeof name); rc != 0) {
      return std::unexpected(describe_start(plan) + os_text(rc));
    }
    UniqueFd slave(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (slave.get() < 0) return std::unexpected(describe_start(plan) + last_os_error().text());
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(describe_start(plan) + last_os_error().text());
    UniqueFd error_read(pipe_fds[0]);
    UniqueFd error_write(pipe_fds[1]);

    const pid_t pid = ::fork();
    if (pid < 0) return std::unexpected(describe_start(plan) + last_os_error().text());
    if (pid == 0) exec_child(plan, argv.data(), envp.data(), slave.get(), error_write.get());
    spawned_ = true;
    slave.reset();
    error_write.reset();

    // The pipe closes at the exec; a child that could not exec writes its errno first.
    int exec_error = 0;
    ssize_t n;
    while ((n = ::read(error_read.get(), &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    auto state = std::make_shared<ChildState>();
    state->pid = pid;
    if (n == static_cast<ssize_t>(sizeof exec_error)) {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return std::unexpected(describe_start(plan) + os_text(exec_error));
    }
    try {
      std::thread(watch_child, state, core_).detach();
    } catch (const std::exception& e) {
      ::kill(-pid, SIGKILL);
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return std::unexpected(std::string("cannot watch the started program: ") + e.what());
    }
    return std::make_unique<PosixChild>(std::move(state));
  }

 protected:
  std::expected<std::unique_ptr<PtyReader>, std::string> open_reader() override {
    return std::make_unique<PosixReader>(core_);
  }
  std::expected<std::unique_ptr<PtyWriter>, std::string> open_writer() override {
    return std::make_unique<PosixWriter>(core_);
  }

 private:
  std::shared_ptr<ConsoleCore> core_;
  bool spawned_ = false;
};

}  // namespace

std::expected<std::unique_ptr<PseudoConsole>, std::string> open_pseudo_console(PtySize size) {
  auto core = std::make_shared<ConsoleCore>();
  core->master = UniqueFd(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (core->master.get() < 0) return std::unexpected(last_os_error().text());
  if (::grantpt(core->master.get()) != 0 || ::unlockpt(core->master.get()) != 0 ||
      ::fcntl(core->master.get(), F_SETFL, O_NONBLOCK) != 0) {
    return std::unexpected(last_os_error().text());
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return std::unexpected(last_os_error().text());
  core->wake_read = UniqueFd(wake[0]);
  core->wake_write = UniqueFd(wake[1]);
  auto console = std::make_unique<PosixConsole>(core);
  if (auto resized = console->resize(size); !resized) return std::unexpected(resized.error());
  return console;
}

}  // namespace mireval::platform
