// Where the web view keeps its data (local storage, and the engine's caches, which can grow to
// hundreds of megabytes): the identifier's folder in the local application data, which
// Windows does not carry from machine to machine as it does the roaming data.
#pragma once

#include <filesystem>
#include <string>

namespace mireval::app {

// The folder for `identifier`: in the local application data, else in the temporary folder.
// Once, when only the roaming data has it (where earlier versions kept it), the folder is
// moved over, the page's local storage with it; a folder that cannot be moved stays in use
// where it is.
std::filesystem::path webview_data_dir(const std::string& identifier);

// The rule of webview_data_dir for given folders: `wanted` unless only `earlier` exists and it
// cannot be moved there.
std::filesystem::path settle_data_folder(const std::filesystem::path& earlier, const std::filesystem::path& wanted);

}  // namespace mireval::app
