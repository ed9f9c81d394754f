#include "app/thread_pool.hpp"

#include <cstdio>
#include <exception>

namespace mireval::app {

ThreadPool::ThreadPool(std::string name, std::size_t max_threads)
    : name_(std::move(name)), max_threads_(max_threads == 0 ? 1 : max_threads) {}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void ThreadPool::submit(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (idle_ < jobs_.size() && threads_.size() < max_threads_) {
      threads_.emplace_back([this] { worker(); });
      return;
    }
  }
  wake_.notify_one();
}

void ThreadPool::worker() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty()) return;  // stopping, nothing left
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    try {
      job();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: a job failed: %s\n", name_.c_str(), e.what());
    } catch (...) {
      std::fprintf(stderr, "%s: a job failed\n", name_.c_str());
    }
    lock.lock();
  }
}

}  // namespace mireval::app
