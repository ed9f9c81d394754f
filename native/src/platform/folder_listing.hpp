// A folder's entries, for paths of any length (the C runtime's folder reading under
// std::filesystem stops at 260 characters on Windows).
#pragma once

#include <expected>
#include <filesystem>
#include <vector>

#include "platform/os_error.hpp"

namespace mireval::platform {

// What an entry is, or, for a link, what it leads to.
enum class EntryKind { File, Folder, Other, Missing };

struct FolderEntry {
  std::filesystem::path path;  // the folder joined with the entry's name
  bool link = false;           // a symbolic link (on Windows also a junction)
  EntryKind kind = EntryKind::Other;
};

// The entries of `folder`, without "." and "..", in no particular order.
std::expected<std::vector<FolderEntry>, OsError> list_folder(const std::filesystem::path& folder);

}  // namespace mireval::platform
