#include "platform/process.hpp"

#include <windows.h>

#include <algorithm>
#include <thread>

#include "platform/win_cmdline.hpp"
#include "platform/windows/environment_block.hpp"
#include "platform/windows/unique_handle.hpp"
#include "platform/windows/wide.hpp"

namespace mireval::platform {
namespace {

using Handle = UniqueHandle;

struct Started {
  Handle process;
};

// Starts the program; `inherit` lists the only handles the child may inherit.
std::expected<Started, OsError> create(const ProcessRequest& request, HANDLE std_in, HANDLE std_out,
                                       HANDLE std_err, bool detached) {
  Environment env = request.env ? *request.env : env_store::snapshot();
  // CreateProcess's own search looks in the application's folder and the current folder
  // first, so the program is always started by the full path our lookup found.
  auto program = resolve_program(request.program, env);
  if (!program) return std::unexpected(os_error(ERROR_FILE_NOT_FOUND));
  std::wstring command_line = to_wide(windows_command_line(request.program, request.args));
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
  if (!inherit.empty() &&
      !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit.data(),
                                 inherit.size() * sizeof(HANDLE), nullptr, nullptr)) {
    DeleteProcThreadAttributeList(attributes);
    return std::unexpected(last_os_error());
  }
  info.lpAttributeList = attributes;

  std::wstring cwd = request.cwd ? request.cwd->wstring() : std::wstring();
  PROCESS_INFORMATION pi{};
  const DWORD flags = request.creation_flags | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
  const BOOL ok = CreateProcessW(program->c_str(), command_line.data(), nullptr, nullptr, inherit.empty() ? FALSE : TRUE,
                                 flags, block.data(), cwd.empty() ? nullptr : cwd.c_str(),
                                 &info.StartupInfo, &pi);
  const OsError error = last_os_error();
  DeleteProcThreadAttributeList(attributes);
  if (!ok) return std::unexpected(error);
  CloseHandle(pi.hThread);
  return Started{Handle(pi.hProcess)};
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

void read_all(HANDLE pipe, std::string& sink) {
  char buffer[65536];
  DWORD n = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) sink.append(buffer, n);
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
    child_in = Handle(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
  }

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
             WriteFile(feed.get(), data.data(), static_cast<DWORD>(std::min<std::size_t>(data.size(), 1 << 20)), &written,
                       nullptr)) {
        data.remove_prefix(written);
      }
      feed.reset();
    });
  }

  ProcessOutput output;
  std::thread err_reader([&] { read_all(err->first.get(), output.stderr_bytes); });
  read_all(out->first.get(), output.stdout_bytes);
  err_reader.join();
  if (feeder.joinable()) feeder.join();
  WaitForSingleObject(started->process.get(), INFINITE);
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
