#include "platform/local_time.hpp"

#include <ctime>

namespace mireval::platform {

std::string format_local_time_now(const char* pattern) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char buffer[128];
  const std::size_t length = std::strftime(buffer, sizeof buffer, pattern, &local);
  return std::string(buffer, length);
}

}  // namespace mireval::platform
