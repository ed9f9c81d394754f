// The changes of one configuration command (files and user variables), made through a
// journal so that a failure part way puts back what the command had already changed: its
// error then means that nothing changed.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config_files/backups.hpp"

namespace mireval::config {

class ChangeJournal {
 public:
  using Result = std::expected<void, std::string>;

  // Replaces a file by running `write`. Before the file's first change in the call, takes its
  // backup and keeps its bytes (or that it was missing) to put back.
  Result change_file(const std::filesystem::path& path, const std::function<Result()>& write);

  // set_user_env_var and delete_user_env_var, keeping the registry value from before the
  // variable's first change in the call (or its absence) to put back.
  Result set_variable(std::string_view name, std::string_view value);
  Result delete_variable(std::string_view name);

  // Each of the above, when it fails, first puts back every change made so far, the latest
  // first, and answers its own error; whatever could not be put back is named after it
  // ("{}；以下改动未能还原: {}").

 private:
  struct Change {
    std::string what;  // the file's path or the variable's name, as the error names it
    std::function<Result()> put_back;
  };
  bool kept(const std::string& what) const;
  Result undo(std::string error);
  Result change_variable(std::string_view name, const std::function<Result()>& change);

  commands::CallBackups backups_;
  std::vector<Change> changes_;
};

}  // namespace mireval::config
