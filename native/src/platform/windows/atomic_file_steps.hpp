// The steps of the Windows atomic write that no test can make fail from outside (flushing and
// closing the temporary file) or arrange to collide (its name), each replaceable by a test.
// Production code never changes them.
#pragma once

#include <windows.h>

#include <string>

namespace mireval::platform {

struct AtomicWriteSteps {
  BOOL(WINAPI* flush)(HANDLE) = FlushFileBuffers;
  BOOL(WINAPI* close)(HANDLE) = CloseHandle;
  // A fresh random part of a temporary file's name on each call.
  std::wstring (*unique_part)() = nullptr;
};

// The steps in use; a test puts back what it found.
AtomicWriteSteps& atomic_write_steps();

}  // namespace mireval::platform
