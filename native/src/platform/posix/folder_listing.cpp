#include "platform/folder_listing.hpp"

namespace mireval::platform {

namespace fs = std::filesystem;

namespace {

EntryKind kind_of(const fs::file_status& status) {
  if (fs::is_regular_file(status)) return EntryKind::File;
  if (fs::is_directory(status)) return EntryKind::Folder;
  if (status.type() == fs::file_type::not_found) return EntryKind::Missing;
  return EntryKind::Other;
}

}  // namespace

std::expected<std::vector<FolderEntry>, OsError> list_folder(const fs::path& folder) {
  std::vector<FolderEntry> entries;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    const fs::file_status own = it->symlink_status(type_ec);
    if (type_ec) continue;  // gone meanwhile
    FolderEntry entry{it->path(), fs::is_symlink(own), kind_of(own)};
    if (entry.link) entry.kind = kind_of(fs::status(it->path(), type_ec));
    entries.push_back(std::move(entry));
  }
  if (ec) return std::unexpected(os_error(ec));
  return entries;
}

}  // namespace mireval::platform
