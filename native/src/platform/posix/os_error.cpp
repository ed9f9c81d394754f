#include <cerrno>
#include <cstring>

#include "platform/os_error.hpp"

namespace mireval::platform {

std::string system_error_message(int code) {
  char buffer[256];
  // GNU strerror_r returns the message, which may or may not live in `buffer`.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return message;
}

OsError last_os_error() { return os_error(errno); }

OsError folder_in_the_way_error() { return os_error(EISDIR); }

}  // namespace mireval::platform
