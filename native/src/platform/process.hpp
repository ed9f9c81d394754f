// Starting child processes: the program, its arguments one by one, a working folder, an
// explicit environment and Windows creation flags; either waited for with its output captured,
// or started and left running.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.hpp"
#include "platform/os_error.hpp"

namespace mireval::platform {

// Windows creation flag: no console window for the child.
inline constexpr std::uint32_t kCreateNoWindow = 0x08000000;

struct ProcessRequest {
  // A bare name is looked up on the PATH of `env` (then among the stand-ins on Linux, see
  // resolve_program); a name holding a separator is used as it is.
  std::string program;
  std::vector<std::string> args;
  std::optional<std::filesystem::path> cwd;
  // The child's whole environment; when absent, a snapshot of the environment store.
  std::optional<Environment> env;
  std::uint32_t creation_flags = kCreateNoWindow;
  // Written to the child's standard input, which is then closed; when absent the child's
  // standard input is empty.
  std::optional<std::string> stdin_data;
  // The longest the child may run. Past it the child is ended, with what it started (its
  // process group on Linux, its job on Windows), and run_process fails with a timed-out error.
  // None: no limit.
  std::optional<std::chrono::milliseconds> timeout;
};

struct ProcessOutput {
  // The exit status as a signed 32-bit integer; on Linux a child killed by a signal gives
  // 128 + the signal's number.
  std::int32_t exit_code = 0;
  std::string stdout_bytes;
  std::string stderr_bytes;
};

// Where a program name would be found: the PATH of `env` first; on Linux, failing that, the
// stand-ins for the Windows system programs that are built beside the application.
std::optional<std::filesystem::path> resolve_program(std::string_view program, const Environment& env);

// Starts the program, waits for it and captures both output streams. The streams are read
// until they end, or, when a process the child left behind still holds them, for a short grace
// after the child itself exited: a background server never holds the caller.
std::expected<ProcessOutput, OsError> run_process(const ProcessRequest& request);

// Starts the program detached from this process (its own session on Linux) and leaves it
// running; answers once it has started.
std::expected<void, OsError> start_detached(const ProcessRequest& request);

// The running executable, and the folder holding it.
std::filesystem::path current_executable();
std::filesystem::path current_executable_dir();

}  // namespace mireval::platform
