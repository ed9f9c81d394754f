// Keeping the application's own PATH in step with the machine and user Path of the registry,
// and the Python user scripts folder on the process PATH and the user Path. The user Path is
// written through the "reg" program.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mireval::env {

// Appends the entries of the machine Path, then of the user Path (read from the registry
// itself), that the process PATH does not hold yet, in their order; stored %-references stay
// unexpanded. A key whose value cannot be read is passed over. Never fails.
void refresh_process_path();

// roaming\Python\Python{major}{minor}\Scripts for the Python that the probe finds (3.13 when
// none); the roaming folder, else home\AppData\Roaming. The folder need not exist.
std::filesystem::path python_scripts_dir();
// The same for the Python version text a probe already gave.
std::filesystem::path python_scripts_dir(const std::optional<std::string>& python_version);

// Adds the Python user scripts folder to the process PATH and to the user Path, and answers
// `message` with a line naming the folder. The user Path is written only when it lacks the
// folder, and never when it could not be read.
std::expected<std::string, std::string> add_python_scripts_to_user_path(std::string_view message);

}  // namespace mireval::env
