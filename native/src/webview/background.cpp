#include "webview/background.hpp"

#include <cstdio>
#include <exception>
#include <thread>

namespace mireval::webview {
namespace {

void report(const std::string& what, const char* reason) {
  std::fprintf(stderr, "%s failed: %s\n", what.c_str(), reason);
  std::fflush(stderr);
}

}  // namespace

BackgroundJobs::~BackgroundJobs() {
  std::unique_lock lock(state_->mutex);
  state_->idle.wait(lock, [&] { return state_->running == 0; });
}

void BackgroundJobs::run(const std::string& what, std::function<void()> job, const std::function<void()>& on_failure) {
  {
    std::lock_guard lock(state_->mutex);
    ++state_->running;
  }
  try {
    std::thread([state = state_, what, job = std::move(job)] {
      try {
        job();
      } catch (const std::exception& e) {
        report(what, e.what());
      } catch (...) {
        report(what, "unknown error");
      }
      std::lock_guard lock(state->mutex);
      if (--state->running == 0) state->idle.notify_all();
    }).detach();
  } catch (const std::exception& e) {
    {
      std::lock_guard lock(state_->mutex);
      --state_->running;
    }
    report(what, e.what());
    on_failure();
  }
}

}  // namespace mireval::webview
