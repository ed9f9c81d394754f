#include "platform/known_folders.hpp"

#include "platform/environment.hpp"

namespace mireval::platform {
namespace {

std::optional<std::filesystem::path> non_empty_variable(const char* name) {
  auto value = env_store::get(name);
  if (!value || value->empty()) return std::nullopt;
  return std::filesystem::path(*value);
}

}  // namespace

std::optional<std::filesystem::path> home_dir() { return non_empty_variable("HOME"); }

std::optional<std::filesystem::path> roaming_app_data_dir() {
  // The XDG rule: a relative value is ignored, or the files would land below whatever folder
  // the program happens to run in.
  if (auto config = non_empty_variable("XDG_CONFIG_HOME"); config && config->is_absolute()) return config;
  if (auto home = home_dir()) return *home / ".config";
  return std::nullopt;
}

std::optional<std::filesystem::path> local_app_data_dir() { return roaming_app_data_dir(); }

std::filesystem::path temp_dir() {
  if (auto tmp = non_empty_variable("TMPDIR")) return *tmp;
  return "/tmp";
}

}  // namespace mireval::platform
