#include "commands/config/change_journal.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <optional>

#include "commands/config/user_env.hpp"
#include "config_files/config_files.hpp"
#include "platform/atomic_file.hpp"
#include "platform/os_error.hpp"
#include "platform/path_text.hpp"
#include "platform/whole_file.hpp"

namespace mireval::config {

namespace fs = std::filesystem;

namespace {

ChangeJournal::Result put_file_back(const fs::path& path, const std::optional<std::string>& was) {
  if (was) {
    auto written = platform::write_file_atomic(path, *was);
    if (!written) return std::unexpected(fmt::format("写入文件失败: {}", written.error().text()));
    return {};
  }
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) return std::unexpected(fmt::format("删除文件失败: {}", platform::os_error(ec).text()));
  return {};
}

}  // namespace

bool ChangeJournal::kept(const std::string& what) const {
  return std::any_of(changes_.begin(), changes_.end(), [&](const Change& change) { return change.what == what; });
}

ChangeJournal::Result ChangeJournal::undo(std::string error) {
  std::vector<std::string> left;
  for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
    if (auto put_back = change->put_back(); !put_back) {
      left.push_back(fmt::format("{} ({})", change->what, put_back.error()));
    }
  }
  changes_.clear();
  if (left.empty()) return std::unexpected(std::move(error));
  return std::unexpected(fmt::format("{}；以下改动未能还原: {}", error, fmt::join(left, "；")));
}

ChangeJournal::Result ChangeJournal::change_file(const fs::path& path, const std::function<Result()>& write) {
  const std::string what = platform::path_text(path);
  std::optional<Change> first;
  if (!kept(what)) {
    if (auto saved = backups_.before_change(path); !saved) return undo(saved.error());
    std::optional<std::string> was;
    if (commands::metadata_readable(path)) {
      auto bytes = platform::read_whole_file(path);
      if (!bytes) return undo(fmt::format("读取文件失败: {}", bytes.error().text()));
      was = std::move(*bytes);
    }
    first = Change{what, [path, was = std::move(was)] { return put_file_back(path, was); }};
  }
  // A write that fails leaves the file as it was (the writers replace files atomically).
  if (auto written = write(); !written) return undo(written.error());
  if (first) changes_.push_back(std::move(*first));
  return {};
}

ChangeJournal::Result ChangeJournal::change_variable(std::string_view name, const std::function<Result()>& change) {
  const std::string what = fmt::format("环境变量 {}", name);
  std::optional<Change> first;
  if (!kept(what)) {
    // When the registry cannot be read, the change still goes ahead; putting it back then fails
    // and says why.
    auto was = read_user_env_var(name);
    first = Change{what, [name = std::string(name), was = std::move(was)]() -> Result {
                     if (!was) return std::unexpected(was.error());
                     return restore_user_env_var(name, *was);
                   }};
  }
  // "reg" that fails has changed nothing.
  if (auto changed = change(); !changed) return undo(changed.error());
  if (first) changes_.push_back(std::move(*first));
  return {};
}

ChangeJournal::Result ChangeJournal::set_variable(std::string_view name, std::string_view value) {
  return change_variable(name, [&] { return set_user_env_var(name, value); });
}

ChangeJournal::Result ChangeJournal::delete_variable(std::string_view name) {
  return change_variable(name, [&] { return delete_user_env_var(name); });
}

}  // namespace mireval::config
