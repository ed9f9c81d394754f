#include "platform/environment.hpp"

#include <windows.h>

#include "platform/windows/wide.hpp"

namespace mireval::platform {

Environment read_process_environment() {
  Environment::Pairs pairs;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return Environment{};
  for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
    std::wstring_view text(entry);
    // Entries such as "=C:=C:\dir" keep per-drive folders; they start with "=" and are skipped.
    const std::size_t eq = text.find(L'=', 1);
    if (eq == std::wstring_view::npos || text.front() == L'=') continue;
    pairs.emplace_back(to_utf8(text.substr(0, eq)), to_utf8(text.substr(eq + 1)));
  }
  FreeEnvironmentStringsW(block);
  return Environment(std::move(pairs));
}

}  // namespace mireval::platform
