#include "platform/stack_thread.hpp"

#include <pthread.h>

#include <cstring>

#include "platform/os_error.hpp"

namespace mireval::platform {

std::expected<void, std::string> run_on_stack_thread(std::size_t stack_bytes, std::function<void()> body) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return std::unexpected(os_error(rc).text());
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  if (rc == 0) {
    rc = pthread_create(
        &thread, &attr,
        [](void* data) -> void* {
          (*static_cast<std::function<void()>*>(data))();
          return nullptr;
        },
        &body);
  }
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(os_error(rc).text());
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace mireval::platform
