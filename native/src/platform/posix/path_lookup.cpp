#include <sys/stat.h>
#include <unistd.h>

#include "platform/path_lookup.hpp"

namespace mireval::platform {
namespace {

bool is_executable_file(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::filesystem::path> find_executable(std::string_view name, std::string_view path_value) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::filesystem::path direct(name);
    if (is_executable_file(direct)) return absolute_path(direct);
    return std::nullopt;
  }
  for (const auto& folder : split_path_list(path_value)) {
    std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (is_executable_file(candidate)) return absolute_path(candidate);
  }
  return std::nullopt;
}

}  // namespace mireval::platform
