// Work for the main thread from any thread: a message-only window whose message runs the tasks
// posted to it, in order, on the thread that made it (the thread of the message loop).
#pragma once

#include <windows.h>

#include <deque>
#include <expected>
#include <functional>
#include <mutex>
#include <string>

namespace mireval::webview::win32 {

class UiTasks {
 public:
  UiTasks() = default;
  UiTasks(const UiTasks&) = delete;
  UiTasks& operator=(const UiTasks&) = delete;

  // Main thread, before anything is posted.
  std::expected<void, std::string> create();
  // Any thread: runs `task` later on the main thread. Never runs it inside the call.
  void post(std::function<void()> task);

 private:
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void run_posted();

  HWND window_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool signalled_ = false;  // a run message is on its way
};

}  // namespace mireval::webview::win32
