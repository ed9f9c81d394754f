#include "support/platform_fixtures.hpp"

#ifdef _WIN32
#include <windows.h>

#include "platform/windows/unique_handle.hpp"
#else
#include <sys/stat.h>

#include <cerrno>
#endif

#include "platform/environment.hpp"
#include "platform/os_error.hpp"
#include "support/test_support.hpp"

namespace mireval::test {

namespace fs = std::filesystem;
using namespace std::chrono;

#ifdef _WIN32

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path) {
  throw fs::filesystem_error(what, path, std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

}  // namespace

std::optional<std::string> make_fifo(const fs::path&) { return "Windows has no FIFOs in its file system"; }

// Wine's ntdll exports wine_get_version; Windows' does not.
bool under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void make_symlink(const fs::path& target, const fs::path& link) {
  const fs::path resolved = target.is_absolute() ? target : link.parent_path() / target;
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (fs::is_directory(resolved)) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  fs::path stored = target;
  stored.make_preferred();  // a relative target with "/" would not resolve
  if (!CreateSymbolicLinkW(link.c_str(), stored.c_str(), flags)) fail("CreateSymbolicLinkW", link);
  // Some systems report success without making the link.
  const DWORD attributes = GetFileAttributesW(link.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    throw fs::filesystem_error("CreateSymbolicLinkW made no link", link,
                               std::make_error_code(std::errc::function_not_supported));
  }
}

void set_modified_time(const fs::path& path, sys_time<nanoseconds> when) {
  platform::UniqueHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) fail("CreateFileW", path);
  // 100-nanosecond ticks since 1601-01-01, rounded down (also before 1970).
  constexpr long long kUnixEpochTicks = 116444736000000000LL;
  const long long ticks =
      floor<duration<long long, std::ratio<1, 10'000'000>>>(when.time_since_epoch()).count() + kUnixEpochTicks;
  FILETIME written{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
  if (!SetFileTime(file.get(), nullptr, nullptr, &written)) fail("SetFileTime", path);
}

std::string not_found_text() { return platform::os_error(ERROR_FILE_NOT_FOUND).text(); }
std::string folder_not_found_text() { return platform::os_error(ERROR_PATH_NOT_FOUND).text(); }

#else

bool under_wine() { return false; }

std::optional<std::string> make_fifo(const fs::path& path) {
  if (::mkfifo(path.c_str(), 0600) != 0)
    throw fs::filesystem_error("mkfifo", path, std::error_code(errno, std::generic_category()));
  return std::nullopt;
}

void make_symlink(const fs::path& target, const fs::path& link) { fs::create_symlink(target, link); }

void set_modified_time(const fs::path& path, sys_time<nanoseconds> when) {
  fs::last_write_time(path, file_clock::from_sys(when));
}

std::string not_found_text() { return platform::os_error(ENOENT).text(); }
std::string folder_not_found_text() { return not_found_text(); }

#endif

std::optional<std::string> no_symlinks_reason() {
  static const std::optional<std::string> reason = []() -> std::optional<std::string> {
    TempDir dir;
    try {
      write_file(dir / "target", "");
      make_symlink(dir / "target", dir / "link");
      return std::nullopt;
    } catch (const fs::filesystem_error& e) {
      if (under_wine()) return "wine 8 cannot create symbolic links";
      return std::string("this system cannot create symbolic links: ") + e.what();
    }
  }();
  return reason;
}

std::optional<std::string> registry_kept_reason() {
  if (platform::env_store::get("MIREVAL_DISPOSABLE_REGISTRY") == "1") return std::nullopt;
  return "changes the user's registry: runs only in a throw-away registry (MIREVAL_DISPOSABLE_REGISTRY=1)";
}

}  // namespace mireval::test
