#include <windows.h>

#include <algorithm>

#include "base/ascii_case.hpp"
#include "platform/environment.hpp"
#include "platform/path_lookup.hpp"
#include "platform/windows/wide.hpp"

namespace mireval::platform {
namespace {

std::vector<std::string> executable_extensions() {
  std::string value = env_store::get("PATHEXT").value_or(".COM;.EXE;.BAT;.CMD");
  std::vector<std::string> extensions;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find(';', start);
    if (end == std::string::npos) end = value.size();
    std::string ext = base::ascii_lower(value.substr(start, end - start));
    if (!ext.empty()) extensions.push_back(ext);
    start = end + 1;
  }
  return extensions;
}

bool is_file(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::filesystem::path> find_with_extensions(const std::filesystem::path& base,
                                                          const std::vector<std::string>& extensions) {
  const std::string ext = base::ascii_lower(to_utf8(base.extension().wstring()));
  if (!ext.empty() && std::find(extensions.begin(), extensions.end(), ext) != extensions.end()) {
    if (is_file(base)) return base;
  }
  for (const auto& candidate_ext : extensions) {
    std::filesystem::path candidate = base;
    candidate += to_wide(candidate_ext);
    if (is_file(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> find_executable(std::string_view name, std::string_view path_value) {
  if (name.empty()) return std::nullopt;
  const auto extensions = executable_extensions();
  const std::filesystem::path given(to_wide(name));
  if (name.find_first_of("\\/:") != std::string_view::npos) {
    if (auto found = find_with_extensions(given, extensions)) return absolute_path(*found);
    return std::nullopt;
  }
  for (const auto& folder : split_path_list(path_value)) {
    if (auto found = find_with_extensions(std::filesystem::path(to_wide(folder)) / given, extensions)) {
      return absolute_path(*found);
    }
  }
  return std::nullopt;
}

}  // namespace mireval::platform
