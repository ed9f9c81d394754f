// The changes that placing a staged skill package makes in its target folders, one by one and
// in order, so that a failure part way can take every one of them back.
//
// Nothing that stood in a target is deleted while placing: an entry in the way (an older file
// of the same name, or a file where the package needs a folder, or the reverse) is moved aside
// into the staging folder, which is on the same file system, and goes only with that folder
// once every target holds the new files.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace mireval::skills {

// Moves a file or a folder to a path on the same file system where nothing stands. Tests put in
// one that fails, as a full disk or a locked file would make it.
using MoveEntry = std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)>;

// A rename.
std::error_code rename_entry(const std::filesystem::path& from, const std::filesystem::path& to);

class PlacementLog {
 public:
  explicit PlacementLog(MoveEntry move) : move_(std::move(move)) {}

  // Moves what stands at `at` to `aside`. Error: the system's error text.
  std::expected<void, std::string> set_aside(const std::filesystem::path& at, const std::filesystem::path& aside);
  // Moves the staged file `staged` to `at`, where nothing stands. Error: the system's error text.
  std::expected<void, std::string> place(const std::filesystem::path& staged, const std::filesystem::path& at);
  // Creates the folder `at`, whose parent exists. Error: the system's error text.
  std::expected<void, std::string> create_folder(const std::filesystem::path& at);

  // Takes back every change, the latest first: placed files and created folders are removed,
  // what was set aside is moved back. Answers, for each entry that could not be moved back,
  // where it is and where it is kept; such an entry is left where it was set aside.
  std::vector<std::string> undo();

 private:
  enum class Kind { SetAside, Placed, CreatedFolder };
  struct Change {
    Kind kind;
    std::filesystem::path at;
    std::filesystem::path aside;  // SetAside only
  };
  MoveEntry move_;
  std::vector<Change> changes_;
};

}  // namespace mireval::skills
