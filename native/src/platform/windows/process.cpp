#include "platform/process.hpp"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "base/win_cmdline.hpp"
#include "platform/windows/environment_block.hpp"
#include "platform/windows/unique_handle.hpp"
#include "platform/windows/wide.hpp"

namespace mireval::platform {
namespace {

using Handle = UniqueHandle;

struct Started {
  Handle process;
  Handle job;  // when the child must be ended with what it starts
};

// Starts the program; `inherit` lists the only handles the child may inherit.
std::expected<Started, OsError> create(const ProcessRequest& request, HANDLE std_in, HANDLE std_out, HANDLE std_err,
                                       bool detached) {
  Environment env = request.env ? *request.env : env_store::snapshot();
  // CreateProcess's own search looks in the application's folder and the current folder
  // first, so the program is always started by the full path our lookup found.
  auto program = resolve_program(request.program, env);
  if (!program) return std::unexpected(os_error(ERROR_FILE_NOT_FOUND));
  std::wstring command_line = to_wide(base::windows_command_line(request.program, request.args));
  std::wstring block = environment_block(env);

  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  std::vector<HANDLE> inherit;
  if (!detached) {
    info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    info.StartupInfo.hStdInput = std_in;
    info.StartupInfo.hStdOutput = std_out;
    info.StartupInfo.hStdError = std_err;
    inherit = {std_in, std_out, std_err};
  }
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return std::unexpected(last_os_error());
  if (!inherit.empty() && !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit.data(),
                                                     inherit.size() * sizeof(HANDLE), nullptr, nullptr)) {
    DeleteProcThreadAttributeList(attributes);
    return std::unexpected(last_os_error());
  }
  info.lpAttributeList = attributes;

  // A child that may have to be ended runs in a job of its own, so that what it starts ends
  // with it; it is assigned before its first instruction runs.
  Handle job;
  if (request.timeout) {
    job = Handle(CreateJobObjectW(nullptr, nullptr));
    if (job.get() == nullptr) {
      DeleteProcThreadAttributeList(attributes);
      return std::unexpected(last_os_error());
    }
  }
  std::wstring cwd = request.cwd ? request.cwd->wstring() : std::wstring();
  PROCESS_INFORMATION pi{};
  DWORD flags = request.creation_flags | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
  if (job.get() != nullptr) flags |= CREATE_SUSPENDED;
  const BOOL ok =
      CreateProcessW(program->c_str(), command_line.data(), nullptr, nullptr, inherit.empty() ? FALSE : TRUE, flags,
                     block.data(), cwd.empty() ? nullptr : cwd.c_str(), &info.StartupInfo, &pi);
  const OsError error = last_os_error();
  DeleteProcThreadAttributeList(attributes);
  if (!ok) return std::unexpected(error);
  Handle thread(pi.hThread);
  Started started{Handle(pi.hProcess), std::move(job)};
  if (started.job.get() != nullptr) {
    if (!AssignProcessToJobObject(started.job.get(), started.process.get())) {
      const OsError failed = last_os_error();
      TerminateProcess(started.process.get(), 1);
      return std::unexpected(failed);
    }
    ResumeThread(thread.get());
  }
  return started;
}

std::expected<std::pair<Handle, Handle>, OsError> make_pipe() {
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &sa, 0)) return std::unexpected(last_os_error());
  // Only the child's end is inheritable.
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  return std::pair{Handle(read), Handle(write)};
}

using Clock = std::chrono::steady_clock;

// How long the pipes are still read after the child exited while something else holds them.
constexpr auto kExitGrace = std::chrono::milliseconds(100);

// One stream of the child, read without blocking: only what the pipe already holds.
struct Stream {
  HANDLE pipe;
  std::string* sink;
  bool open = true;

  // Whether anything was read.
  bool pump() {
    if (!open) return false;
    DWORD available = 0;
    // Fails once every writer has closed its end (ERROR_BROKEN_PIPE): the stream has ended.
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
      open = false;
      return false;
    }
    if (available == 0) return false;
    char buffer[65536];
    DWORD n = 0;
    if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &n, nullptr) || n == 0) {
      open = false;
      return false;
    }
    sink->append(buffer, n);
    return true;
  }
};

DWORD millis_until(Clock::time_point when) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
  return static_cast<DWORD>(std::clamp<long long>(left, 0, 60'000));
}

// Reads both streams until they end or the grace after the child's exit is over; ends the
// child (its job) when it outlives `deadline` (kNoDeadline: never). Answers whether it had to.
// Plain time points rather than optionals: g++ 12 at -O3 takes an optional's value read after
// its check for one read before it and warns of an uninitialised value.
constexpr Clock::time_point kNoDeadline = Clock::time_point::max();

bool drain_and_wait(const Started& child, Stream& out, Stream& err, Clock::time_point deadline) {
  bool exited = false;
  bool timed_out = false;
  Clock::time_point grace_end{};  // set when the child has exited
  for (;;) {
    const bool got = out.pump() | err.pump();
    const bool streams_open = out.open || err.open;
    if (exited && (!streams_open || Clock::now() >= grace_end)) break;
    if (!exited && Clock::now() >= deadline) {
      TerminateJobObject(child.job.get(), 1);
      timed_out = true;
      deadline = kNoDeadline;
    }
    if (got) continue;
    if (exited) {
      Sleep(1);
      continue;
    }
    // Open streams are looked at every few milliseconds; closed ones leave only the exit to wait for.
    DWORD wait = deadline != kNoDeadline ? millis_until(deadline) : INFINITE;
    if (streams_open) wait = std::min<DWORD>(wait, 5);
    if (WaitForSingleObject(child.process.get(), wait) == WAIT_OBJECT_0) {
      exited = true;
      grace_end = Clock::now() + kExitGrace;
    }
  }
  return timed_out;
}

}  // namespace

std::expected<ProcessOutput, OsError> run_process(const ProcessRequest& request) {
  auto out = make_pipe();
  if (!out) return std::unexpected(out.error());
  auto err = make_pipe();
  if (!err) return std::unexpected(err.error());
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle child_in;
  Handle feed;
  if (request.stdin_data) {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &sa, 0)) return std::unexpected(last_os_error());
    SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
    child_in = Handle(read);
    feed = Handle(write);
  } else {
    child_in =
        Handle(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
  }

  const auto started_at = Clock::now();
  auto started = create(request, child_in.get(), out->second.get(), err->second.get(), false);
  if (!started) return std::unexpected(started.error());
  out->second.reset();
  err->second.reset();
  child_in.reset();
  std::thread feeder;
  if (request.stdin_data) {
    feeder = std::thread([&] {
      std::string_view data = *request.stdin_data;
      DWORD written = 0;
      while (!data.empty() &&
             WriteFile(feed.get(), data.data(), static_cast<DWORD>(std::min<std::size_t>(data.size(), 1 << 20)),
                       &written, nullptr)) {
        data.remove_prefix(written);
      }
      feed.reset();
    });
  }

  ProcessOutput output;
  const Clock::time_point deadline = request.timeout ? started_at + *request.timeout : kNoDeadline;
  Stream out_stream{out->first.get(), &output.stdout_bytes};
  Stream err_stream{err->first.get(), &output.stderr_bytes};
  const bool timed_out = drain_and_wait(*started, out_stream, err_stream, deadline);
  if (feeder.joinable()) feeder.join();
  if (timed_out) return std::unexpected(os_error(ERROR_TIMEOUT));
  DWORD code = 0;
  GetExitCodeProcess(started->process.get(), &code);
  output.exit_code = static_cast<std::int32_t>(code);
  return output;
}

std::expected<void, OsError> start_detached(const ProcessRequest& request) {
  auto started = create(request, nullptr, nullptr, nullptr, true);
  if (!started) return std::unexpected(started.error());
  return {};
}

std::filesystem::path current_executable() {
  std::wstring buffer(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(length);
  return std::filesystem::path(buffer);
}

std::filesystem::path current_executable_dir() { return current_executable().parent_path(); }

}  // namespace mireval::platform
