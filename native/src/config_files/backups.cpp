#include "config_files/backups.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "platform/local_time.hpp"
#include "platform/os_error.hpp"
#include "platform/path_text.hpp"

namespace mireval::commands {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBackupsKept = 5;

std::string error_text(const std::error_code& ec) { return platform::os_error(ec).text(); }

// Names compared as unsigned bytes of their UTF-8 form; a leading part sorts first.
bool byte_less(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

}  // namespace

std::expected<void, std::string> backup_file(const fs::path& path) {
  std::error_code ec;
  (void)fs::status(path, ec);
  if (ec) return {};  // nothing to back up (above all: the file does not exist)

  // The suffix is joined to the path itself, never to a narrow copy of it: a path made from
  // narrow text on Windows reads that text in the ANSI code page, not as UTF-8.
  fs::path backup = path;
  backup += platform::path_from_text(".bak." + platform::format_local_time_now("%Y%m%d%H%M%S"));
  // Never replace a backup of the same name: within one second the first copy holds the state
  // from before the first change, which a second copy would lose.
  fs::copy_file(path, backup, fs::copy_options::skip_existing, ec);
  // The Windows standard library reports the skipped copy as "file exists".
  if (ec == std::errc::file_exists) ec.clear();
  if (ec) return std::unexpected(fmt::format("备份失败: {}", error_text(ec)));

  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  return prune_backups(folder, platform::path_text(path.filename()) + ".bak.");
}

std::expected<void, std::string> prune_backups(const fs::path& folder, const std::string& prefix) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::unexpected(fmt::format("读取备份目录失败: {}", error_text(ec)));

  struct Candidate {
    std::string name;
    fs::path path;
  };
  std::vector<Candidate> candidates;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    std::error_code entry_ec;
    if (!entry.is_regular_file(entry_ec) || entry_ec) continue;  // links followed; folders are no candidates
    const fs::path file_name = entry.path().filename();
    const std::string name = platform::path_text(file_name);
    // The text form is lossy; a name that does not come back from it is not valid Unicode.
    if (platform::path_from_text(name) != file_name || name.compare(0, prefix.size(), prefix) != 0) continue;
    candidates.push_back({name, entry.path()});
  }

  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return byte_less(b.name, a.name); });
  for (std::size_t i = kBackupsKept; i < candidates.size(); ++i) {
    fs::remove(candidates[i].path, ec);
    if (ec) {
      return std::unexpected(
          fmt::format("清理旧备份失败 {}: {}", platform::path_text(candidates[i].path), error_text(ec)));
    }
  }
  return {};
}

std::expected<void, std::string> CallBackups::before_change(const fs::path& path) {
  if (done_.contains(path)) return {};
  auto backed_up = backup_file(path);
  if (!backed_up) return backed_up;
  done_.insert(path);
  return {};
}

}  // namespace mireval::commands
