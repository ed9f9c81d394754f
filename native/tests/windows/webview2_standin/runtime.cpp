/*
 * Carries work to one thread through a message-only window and writes events to a log file as
 * lines of JSON. post() queues a task under a lock and sends the window a message; the window
 * procedure then drains the queue on the thread that made the window, and the timer's tick arrives
 * there too. bind_runtime_thread has to succeed before post or set_tick is used, since both need
 * its window. The log has a lock of its own and opens its file at the first event.
 */
#include "runtime.hpp"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "platform/windows/wide.hpp"

namespace mireval::webview2_standin {
namespace {

constexpr UINT kRunTasks = WM_APP + 1;

// The mutex guards `tasks` alone; the other fields are set by bind_runtime_thread and set_tick and
// read without it.
struct Loop {
  std::mutex mutex;
  std::deque<std::function<void()>> tasks;
  DWORD thread = 0;
  HWND window = nullptr;
  void (*tick)() = nullptr;
};

Loop& loop() {
  static Loop instance;
  return instance;
}

void run_tasks() {
  for (;;) {
    std::function<void()> task;
    {
      // Held only while a task is taken out: a running task may call post, which locks the same
      // non-recursive mutex. One message drains the whole queue, so after two quick posts the
      // second message may find nothing left.
      std::lock_guard lock(loop().mutex);
      if (loop().tasks.empty()) return;
      task = std::move(loop().tasks.front());
      loop().tasks.pop_front();
    }
    // A task that throws is logged and the next one still runs; no exception passes through the
    // window procedure into the system.
    try {
      task();
    } catch (const std::exception& error) {
      log_event("failure", {{"where", "posted task"}, {"what", error.what()}});
    } catch (...) {
      log_event("failure", {{"where", "posted task"}});
    }
  }
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunTasks) {
    run_tasks();
    return 0;
  }
  if (message == WM_TIMER && loop().tick) {
    loop().tick();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

struct LogFile {
  std::mutex mutex;
  HANDLE file = INVALID_HANDLE_VALUE;
  // Set once opening has been tried, even if it failed, so the file is not tried again for each
  // event.
  bool opened = false;
};

LogFile& log_file() {
  static LogFile instance;
  return instance;
}

// Appends, so that a restarted program writes after its first instance.
HANDLE open_log() {
  const std::wstring path = environment_text(L"MIREVAL_WEBVIEW2_STANDIN_LOG");
  if (path.empty()) return INVALID_HANDLE_VALUE;
  // Append access puts each write at the file's current end, and the sharing flags let read_whole
  // or another instance open the log meanwhile.
  return CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool bind_runtime_thread() {
  Loop& l = loop();
  // A repeated call makes no second window and only tells whether the caller is the bound thread.
  if (l.window) return GetCurrentThreadId() == l.thread;
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"MirevalWebView2StandInLoop";
  RegisterClassW(&window_class);
  l.window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             window_class.hInstance, nullptr);
  if (!l.window) return false;
  l.thread = GetCurrentThreadId();
  return true;
}

void set_tick(UINT ms, void (*tick)()) {
  loop().tick = tick;
  // Timer id 1 is reused, so a second call replaces the interval instead of adding a timer.
  SetTimer(loop().window, 1, ms, nullptr);
}

bool on_runtime_thread() { return loop().window && GetCurrentThreadId() == loop().thread; }

void post(std::function<void()> task) {
  Loop& l = loop();
  {
    std::lock_guard lock(l.mutex);
    l.tasks.push_back(std::move(task));
  }
  // Sent after the push, so the task is in the queue by the time the message is handled.
  PostMessageW(l.window, kRunTasks, 0, 0);
}

void log_event(std::string_view event, Json fields) {
  Json line = Json::object();
  line["event"] = event;
  for (auto& [key, value] : fields.items()) line[key] = std::move(value);
  // Invalid UTF-8 is replaced instead of making dump throw, and line breaks within strings are
  // escaped, so an event stays on one line.
  std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  text += '\n';
  LogFile& log = log_file();
  std::lock_guard lock(log.mutex);
  if (!log.opened) {
    log.file = open_log();
    log.opened = true;
  }
  if (log.file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(log.file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void log_process_exit() {
  LogFile& log = log_file();
  if (!log.opened || log.file == INVALID_HANDLE_VALUE) return;
  // The fixed text takes 36 characters and a process id at most 10, so 46 and the terminator fit.
  char line[96];
  const int length = std::snprintf(line, sizeof line, "{\"event\":\"process-exit\",\"process\":%lu}\n",
                                   static_cast<unsigned long>(GetCurrentProcessId()));
  DWORD written = 0;
  if (length > 0) WriteFile(log.file, line, static_cast<DWORD>(length), &written, nullptr);
}

void note_unimplemented(const char* object, std::size_t slot) {
  log_event("unimplemented", {{"object", object}, {"slot", slot}});
}

HRESULT note_wrong_thread(const char* object) {
  log_event("wrong-thread", {{"object", object}});
  return RPC_E_WRONG_THREAD;
}

void note_failure(const char* object) { log_event("failure", {{"where", object}}); }

void note_handler_failed(std::string_view event, HRESULT hr) {
  log_event("handler-failed", {{"handler", event}, {"hresult", hresult_text(hr)}});
}

Json rect_json(const RECT& r) {
  return {{"left", r.left}, {"top", r.top}, {"width", r.right - r.left}, {"height", r.bottom - r.top}};
}

std::wstring environment_text(const wchar_t* name) {
  wchar_t value[32768];
  const DWORD length = GetEnvironmentVariableW(name, value, std::size(value));
  // When the value does not fit, the call returns the size it needs, so a length of 32768 or more
  // means `value` holds no usable text.
  if (length == 0 || length >= std::size(value)) return {};
  return std::wstring(value, length);
}

// The cast keeps failures readable: E_NOTIMPL is negative as an HRESULT and would print as
// 0x-7FFFBFFF instead of 0x80004001.
std::string hresult_text(HRESULT hr) { return fmt::format("0x{:08X}", static_cast<std::uint32_t>(hr)); }

}  // namespace mireval::webview2_standin
