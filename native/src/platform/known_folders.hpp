// The user's known folders. Each is looked up afresh at every call; none is created.
#pragma once

#include <filesystem>
#include <optional>

namespace mireval::platform {

// Windows: the user profile. Linux: HOME (unset or empty: none). A Windows test build takes
// MIREVAL_TEST_PROFILE_DIR, MIREVAL_TEST_ROAMING_DIR and MIREVAL_TEST_LOCAL_DIR instead when
// they are set.
std::optional<std::filesystem::path> home_dir();
// Windows: roaming application data. Linux: XDG_CONFIG_HOME when it is absolute, else
// HOME/.config.
std::optional<std::filesystem::path> roaming_app_data_dir();
// Windows: local application data, for what stays on this machine (caches). Linux keeps one
// folder for both: the roaming one.
std::optional<std::filesystem::path> local_app_data_dir();
// Windows: the user's temporary folder. Linux: TMPDIR, else /tmp.
std::filesystem::path temp_dir();

}  // namespace mireval::platform
