#include "platform/os_error.hpp"

#include "base/text.hpp"

namespace mireval::platform {

std::string OsError::text() const { return message + " (os error " + std::to_string(code) + ")"; }

OsError os_error(int code) { return OsError{code, std::string(base::trim(system_error_message(code)))}; }

OsError os_error(const std::error_code& ec) {
  // System-category codes are the platform's own; other categories (errno values in the
  // generic category on Windows, for one) are quoted with their category's message.
  if (ec.category() == std::system_category()) return os_error(ec.value());
  return OsError{ec.value(), std::string(base::trim(ec.message()))};
}

}  // namespace mireval::platform
