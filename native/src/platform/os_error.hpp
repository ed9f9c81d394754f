// Operating-system errors as values, quoted in messages as "{message} (os error {code})".
#pragma once

#include <string>
#include <system_error>

namespace mireval::platform {

struct OsError {
  int code = 0;
  std::string message;  // the system's own text for the code, without its line end

  // "{message} (os error {code})"
  std::string text() const;
};

// The system's message for an error code of this platform (errno here, GetLastError on Windows).
std::string system_error_message(int code);

OsError os_error(int code);
// The error of the last failed system call on this thread.
OsError last_os_error();
// The system's error for moving or writing a file onto a folder (EISDIR; on Windows
// ERROR_ACCESS_DENIED).
OsError folder_in_the_way_error();
// An error reported through std::error_code (for example by std::filesystem).
OsError os_error(const std::error_code& ec);

}  // namespace mireval::platform
