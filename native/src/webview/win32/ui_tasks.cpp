/*
 * Brings work from any thread to the thread that called create(). post() queues a task and wakes
 * that thread's message loop, window_proc receives the message, and run_posted() takes the whole
 * queue and runs it.
 */
#include "webview/win32/ui_tasks.hpp"

#include <cstdio>
#include <exception>

#include "platform/os_error.hpp"

namespace mireval::webview::win32 {
namespace {

constexpr UINT kRunTasks = WM_APP + 1;
constexpr wchar_t kClassName[] = L"MirevalAgentTasks";

}  // namespace

std::expected<void, std::string> UiTasks::create() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kClassName;
  // An already registered class is fine, so a second UiTasks can still make its window.
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return std::unexpected("cannot register the task window's class: " + platform::last_os_error().text());
  }
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, window_class.hInstance, this);
  if (window_ == nullptr) return std::unexpected("cannot create the task window: " + platform::last_os_error().text());
  return {};
}

void UiTasks::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  if (signalled_) return;
  // If posting fails the flag stays false, and the next post() tries again for all waiting tasks.
  signalled_ = PostMessageW(window_, kRunTasks, 0, 0) != FALSE;
}

void UiTasks::run_posted() {
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(mutex_);
    // The tasks run from a local queue without the lock, so a task may itself call post(); what it
    // adds gets a new message.
    tasks.swap(tasks_);
    signalled_ = false;
  }
  for (auto& task : tasks) {
    // An exception must not unwind through the window procedure, nor stop the tasks behind it.
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "webview: a task of the main thread failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "webview: a task of the main thread failed\n");
    }
  }
}

LRESULT CALLBACK UiTasks::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == kRunTasks) {
    if (auto* self = reinterpret_cast<UiTasks*>(GetWindowLongPtrW(window, GWLP_USERDATA))) self->run_posted();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace mireval::webview::win32
