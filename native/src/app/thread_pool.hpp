// A pool of worker threads that grows on demand up to a limit, so a job never waits for a
// thread while the pool is below its limit.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mireval::app {

class ThreadPool {
 public:
  ThreadPool(std::string name, std::size_t max_threads);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  // Finishes the queued jobs, then joins the workers.
  ~ThreadPool();

  // Queues a job. A job that throws ends only itself: the exception is caught and reported on
  // standard error.
  void submit(std::function<void()> job);

 private:
  void worker();

  std::string name_;
  std::size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

// A single thread that runs jobs one at a time in the order they were queued.
class SerialQueue {
 public:
  explicit SerialQueue(std::string name) : pool_(std::move(name), 1) {}
  void submit(std::function<void()> job) { pool_.submit(std::move(job)); }

 private:
  ThreadPool pool_;
};

}  // namespace mireval::app
