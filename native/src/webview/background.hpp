// Work of a plug-in that must not hold the main thread (a request, a download): each job on a
// thread of its own. The owner waits for its jobs when it goes (in the application plug-ins
// live to the end of the process, so nothing waits at exit).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace mireval::webview {

class BackgroundJobs {
 public:
  BackgroundJobs() = default;
  BackgroundJobs(const BackgroundJobs&) = delete;
  BackgroundJobs& operator=(const BackgroundJobs&) = delete;
  ~BackgroundJobs();

  // Runs `job` on a new thread. Whatever it throws ends only the job and is reported on
  // standard error under `what`; a thread that cannot be started is reported the same way and
  // runs `on_failure` on the calling thread instead, so the caller can still answer its call.
  void run(const std::string& what, std::function<void()> job, const std::function<void()>& on_failure);

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable idle;
    std::size_t running = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace mireval::webview
