#include "app/webview_data_folder.hpp"

#include <cstdio>

#include "platform/known_folders.hpp"
#include "platform/os_error.hpp"
#include "platform/path_text.hpp"

namespace mireval::app {

namespace fs = std::filesystem;

fs::path settle_data_folder(const fs::path& earlier, const fs::path& wanted) {
  std::error_code ec;
  if (earlier == wanted || fs::exists(wanted, ec) || !fs::is_directory(earlier, ec)) return wanted;
  fs::create_directories(wanted.parent_path(), ec);
  fs::rename(earlier, wanted, ec);
  if (!ec) return wanted;
  // A rename fails across volumes and while another instance holds the folder: its data stays
  // in use rather than lost to a fresh folder.
  std::fprintf(stderr, "cannot move %s to %s: %s\n", platform::path_text(earlier).c_str(),
               platform::path_text(wanted).c_str(), platform::os_error(ec).text().c_str());
  return earlier;
}

fs::path webview_data_dir(const std::string& identifier) {
  const fs::path name = platform::path_from_text(identifier);
  const auto local = platform::local_app_data_dir();
  const fs::path wanted = (local ? *local : platform::temp_dir()) / name;
  const auto roaming = platform::roaming_app_data_dir();
  if (!roaming) return wanted;
  return settle_data_folder(*roaming / name, wanted);
}

}  // namespace mireval::app
