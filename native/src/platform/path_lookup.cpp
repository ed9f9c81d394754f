#include "platform/path_lookup.hpp"

#include "platform/environment.hpp"

namespace mireval::platform {

std::vector<std::string> split_path_list(std::string_view path_value) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start <= path_value.size()) {
    std::size_t end = path_value.find(kPathListSeparator, start);
    if (end == std::string_view::npos) end = path_value.size();
    std::string entry(path_value.substr(start, end - start));
#ifdef _WIN32
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') entry = entry.substr(1, entry.size() - 2);
#endif
    if (!entry.empty()) entries.push_back(std::move(entry));
    start = end + 1;
  }
  return entries;
}

std::filesystem::path absolute_path(const std::filesystem::path& path) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute;
}

std::optional<std::filesystem::path> find_executable(std::string_view name) {
  return find_executable(name, env_store::get("PATH").value_or(""));
}

}  // namespace mireval::platform
