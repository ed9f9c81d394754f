// Holds the clipboard open, as clipboard tools and remote-desktop clients do for a moment:
// "clipboard-holder READY RELEASE" opens it, creates the file READY, and closes it once the file
// RELEASE exists (or after two minutes, so that it never outlives a failed test for long).
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  if (!OpenClipboard(nullptr)) return 3;
  HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 4;
  CloseHandle(ready);
  for (int waited = 0; waited < 120000 && GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES; waited += 50)
    Sleep(50);
  CloseClipboard();
  return 0;
}
