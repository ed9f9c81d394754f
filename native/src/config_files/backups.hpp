// Safety copies taken beside a configuration file before it is changed, five kept per file.
#pragma once

#include <expected>
#include <filesystem>
#include <set>
#include <string>

namespace mireval::commands {

// Copies the file to "{path}.bak.{%Y%m%d%H%M%S}" and prunes its backups to the five newest.
// A file that does not exist needs no backup. A backup of the same name already taken (a
// second change within one second) is kept as it is, so it still holds the earlier state.
// Errors: "备份失败: {}", and those of prune_backups.
std::expected<void, std::string> backup_file(const std::filesystem::path& path);

// Among the files of `folder` whose names begin with `prefix` (byte for byte), deletes all but
// the five with the greatest names. Errors: "读取备份目录失败: {}", "清理旧备份失败 {}: {}".
std::expected<void, std::string> prune_backups(const std::filesystem::path& folder, const std::string& prefix);

// The backups of one command call. A call may change one file in several steps; each file is
// backed up only before its first change, so its backup holds the file as it was before the
// call rather than a half-applied state.
class CallBackups {
 public:
  // backup_file the first time a path is named; nothing afterwards (also when the file did not
  // exist at first and an earlier step of the call created it).
  std::expected<void, std::string> before_change(const std::filesystem::path& path);

 private:
  std::set<std::filesystem::path> done_;
};

}  // namespace mireval::commands
