// Pseudo consoles on Windows: ConPTY.
//
// ConPTY does not end the output when the program exits by itself, so a watcher thread waits
// for the program and then closes the console. Closing a console can wait until its last
// output has been read, so the reader must keep reading meanwhile: it is never the closer's
// thread.
//
// The program is started suspended and put into a job object of the console's, which kills
// every process still in it when it is closed: whatever the program started in the console
// (background jobs, programs that outlive it) ends with the console. Closing the console also
// breaks its input pipe, so a write blocked on a program that does not read fails then.
#include "platform/pty.hpp"

#include <windows.h>

#include <mutex>
#include <thread>

#include "base/win_cmdline.hpp"
#include "platform/os_error.hpp"
#include "platform/path_text.hpp"
#include "platform/process.hpp"
#include "platform/windows/system_text.hpp"
#include "platform/windows/environment_block.hpp"
#include "platform/windows/unique_handle.hpp"
#include "platform/windows/wide.hpp"

namespace mireval::platform {
namespace {

// What the master side, the reader, the writer, the child and the watcher share. The console
// (with its job) is closed once, by whichever comes first: the master's release or the
// program's exit.
struct ConsoleCore {
  std::mutex mutex;
  HPCON console = nullptr;
  UniqueHandle job;  // kills what is still in it when closed
  UniqueHandle input_write;
  UniqueHandle output_read;

  void close() {
    HPCON closing = nullptr;
    UniqueHandle closing_job;
    {
      std::lock_guard lock(mutex);
      closing = std::exchange(console, nullptr);
      closing_job = std::move(job);
    }
    closing_job.reset();
    if (closing != nullptr) ClosePseudoConsole(closing);
  }
  ~ConsoleCore() { close(); }
};

// A job whose processes are all killed when its last handle is closed.
std::expected<UniqueHandle, std::string> kill_on_close_job() {
  UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  if (job.get() == nullptr) return std::unexpected(last_os_error().text());
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    return std::unexpected(last_os_error().text());
  }
  return job;
}

class WindowsReader final : public PtyReader {
 public:
  explicit WindowsReader(std::shared_ptr<ConsoleCore> core) : core_(std::move(core)) {}

  std::expected<std::size_t, std::string> read(char* buffer, std::size_t capacity) override {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(capacity > 0x7fffffff ? 0x7fffffff : capacity);
    if (!ReadFile(core_->output_read.get(), buffer, want, &n, nullptr)) {
      const DWORD code = GetLastError();
      if (code == ERROR_BROKEN_PIPE) return 0;
      return std::unexpected(os_error(static_cast<int>(code)).text());
    }
    return static_cast<std::size_t>(n);
  }

 private:
  std::shared_ptr<ConsoleCore> core_;
};

class WindowsWriter final : public PtyWriter {
 public:
  explicit WindowsWriter(std::shared_ptr<ConsoleCore> core) : core_(std::move(core)) {}

  std::expected<void, std::string> write_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD written = 0;
      const DWORD want = static_cast<DWORD>(bytes.size() > 0x7fffffff ? 0x7fffffff : bytes.size());
      if (!WriteFile(core_->input_write.get(), bytes.data(), want, &written, nullptr)) {
        return std::unexpected(last_os_error().text());
      }
      bytes.remove_prefix(written);
    }
    return {};
  }

  // Writes go straight into the pipe; nothing is held back.
  std::expected<void, std::string> flush() override { return {}; }

 private:
  std::shared_ptr<ConsoleCore> core_;
};

class WindowsChild final : public PtyChild {
 public:
  WindowsChild(std::shared_ptr<UniqueHandle> process, std::shared_ptr<ConsoleCore> core)
      : process_(std::move(process)), core_(std::move(core)) {}

  // The whole job while the console is open; afterwards only the program can be left.
  std::expected<void, std::string> kill() override {
    {
      std::lock_guard lock(core_->mutex);
      if (core_->job.get() != nullptr) {
        if (!TerminateJobObject(core_->job.get(), 1)) return std::unexpected(last_os_error().text());
        return {};
      }
    }
    if (!TerminateProcess(process_->get(), 1)) return std::unexpected(last_os_error().text());
    return {};
  }

 private:
  std::shared_ptr<UniqueHandle> process_;
  std::shared_ptr<ConsoleCore> core_;
};

void watch_child(std::shared_ptr<UniqueHandle> process, std::shared_ptr<ConsoleCore> core) {
  try {
    WaitForSingleObject(process->get(), INFINITE);
    core->close();
  } catch (...) {
    // Nothing to report to: the console then closes when it is released.
  }
}

class WindowsConsole final : public PseudoConsole {
 public:
  explicit WindowsConsole(std::shared_ptr<ConsoleCore> core) : core_(std::move(core)) {}
  ~WindowsConsole() override { core_->close(); }

  std::expected<void, std::string> resize(PtySize size) override {
    std::lock_guard lock(core_->mutex);
    const std::string what =
        "failed to resize console to " + std::to_string(size.cols) + "x" + std::to_string(size.rows);
    if (core_->console == nullptr) return std::unexpected(what + ": the console is closed");
    const COORD coord{static_cast<SHORT>(size.cols), static_cast<SHORT>(size.rows)};
    const HRESULT hr = ResizePseudoConsole(core_->console, coord);
    if (FAILED(hr)) return std::unexpected(what + ": " + hresult_text(hr));
    return {};
  }

  std::expected<std::unique_ptr<PtyChild>, std::string> spawn(const PtyCommand& command) override {
    if (spawned_) return std::unexpected(std::string("a program already runs in this console"));
    // CreateProcess's own search looks in the application's folder and the current folder
    // first, so a program found on PATH is started by its full path.
    auto program = resolve_program(command.program, command.env);
    const std::string line = base::windows_command_line(command.program, command.args);
    std::wstring wide_line = to_wide(line);
    std::wstring block = environment_block(command.env);
    auto cwd = pty_working_folder(command.cwd, command.env);
    std::wstring wide_cwd = cwd ? cwd->wstring() : std::wstring();
    const std::string failed =
        "CreateProcessW `" + line + "` in cwd `" + (cwd ? path_text(*cwd) : std::string()) + "` failed: ";

    STARTUPINFOEXW info{};
    info.StartupInfo.cb = sizeof info;
    // No standard handles of ours: the console gives the program its own.
    info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size))
      return std::unexpected(failed + last_os_error().text());
    auto job = kill_on_close_job();
    if (!job) {
      DeleteProcThreadAttributeList(attributes);
      return std::unexpected(failed + job.error());
    }
    PROCESS_INFORMATION pi{};
    BOOL ok = FALSE;
    OsError error;
    {
      std::lock_guard lock(core_->mutex);
      if (core_->console == nullptr) {
        DeleteProcThreadAttributeList(attributes);
        return std::unexpected(failed + "the console is closed");
      }
      ok = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, core_->console, sizeof(HPCON),
                                     nullptr, nullptr);
      if (ok) {
        info.lpAttributeList = attributes;
        // Suspended until it is in the job, so that nothing it starts escapes the job.
        ok = CreateProcessW(program ? program->c_str() : nullptr, wide_line.data(), nullptr, nullptr, FALSE,
                            EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED, block.data(),
                            wide_cwd.empty() ? nullptr : wide_cwd.c_str(), &info.StartupInfo, &pi);
      }
      if (!ok) error = last_os_error();
    }
    DeleteProcThreadAttributeList(attributes);
    if (!ok) return std::unexpected(failed + error.text());
    auto process = std::make_shared<UniqueHandle>(pi.hProcess);
    UniqueHandle thread(pi.hThread);
    if (!AssignProcessToJobObject(job->get(), process->get())) {
      error = last_os_error();
      TerminateProcess(process->get(), 1);
      return std::unexpected(failed + error.text());
    }
    {
      std::lock_guard lock(core_->mutex);
      core_->job = std::move(*job);
    }
    ResumeThread(thread.get());
    spawned_ = true;
    try {
      std::thread(watch_child, process, core_).detach();
    } catch (const std::exception& e) {
      TerminateProcess(process->get(), 1);
      return std::unexpected(std::string("cannot watch the started program: ") + e.what());
    }
    return std::make_unique<WindowsChild>(std::move(process), core_);
  }

 protected:
  std::expected<std::unique_ptr<PtyReader>, std::string> open_reader() override {
    return std::make_unique<WindowsReader>(core_);
  }
  std::expected<std::unique_ptr<PtyWriter>, std::string> open_writer() override {
    return std::make_unique<WindowsWriter>(core_);
  }

 private:
  std::shared_ptr<ConsoleCore> core_;
  bool spawned_ = false;
};

}  // namespace

std::expected<std::unique_ptr<PseudoConsole>, std::string> open_pseudo_console(PtySize size) {
  // Neither pipe is inheritable; the console holds its own duplicates of its two ends.
  HANDLE input_read = nullptr;
  HANDLE input_write = nullptr;
  if (!CreatePipe(&input_read, &input_write, nullptr, 0)) return std::unexpected(last_os_error().text());
  UniqueHandle console_input(input_read);
  UniqueHandle our_input(input_write);
  HANDLE output_read = nullptr;
  HANDLE output_write = nullptr;
  if (!CreatePipe(&output_read, &output_write, nullptr, 0)) return std::unexpected(last_os_error().text());
  UniqueHandle our_output(output_read);
  UniqueHandle console_output(output_write);

  auto core = std::make_shared<ConsoleCore>();
  const COORD coord{static_cast<SHORT>(size.cols), static_cast<SHORT>(size.rows)};
  const HRESULT hr = CreatePseudoConsole(coord, console_input.get(), console_output.get(), 0, &core->console);
  if (FAILED(hr)) {
    core->console = nullptr;
    return std::unexpected("failed to create pseudo console: " + hresult_text(hr));
  }
  core->input_write = std::move(our_input);
  core->output_read = std::move(our_output);
  return std::make_unique<WindowsConsole>(std::move(core));
}

}  // namespace mireval::platform
