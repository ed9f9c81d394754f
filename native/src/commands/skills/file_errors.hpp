// The system's error text after a failed file-stream operation of the standard library, which
// reports its causes through errno only.
#pragma once

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/os_error.hpp"

namespace mireval::skills {

inline std::string errno_text(int saved_errno) {
  // A stream may fail without a system error (a short write, say): name an I/O error then.
  const int code = saved_errno != 0 ? saved_errno : EIO;
  return platform::os_error(std::error_code(code, std::generic_category())).text();
}

}  // namespace mireval::skills
