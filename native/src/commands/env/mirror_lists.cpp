#include "commands/env/mirror_lists.hpp"

#include "base/text.hpp"
#include "platform/build_settings.hpp"

namespace mireval::env {

std::vector<std::string> split_mirror_list(std::string_view list) {
  std::vector<std::string> entries;
  while (true) {
    const auto end = list.find(';');
    const auto entry = base::trim(list.substr(0, end));
    if (!entry.empty()) entries.emplace_back(entry);
    if (end == std::string_view::npos) return entries;
    list.remove_prefix(end + 1);
  }
}

std::vector<std::string> npm_registry_mirrors() {
  return split_mirror_list(platform::setting_value(settings::NPM_REGISTRY_MIRRORS));
}

std::vector<std::string> pypi_index_mirrors() {
  return split_mirror_list(platform::setting_value(settings::PYPI_INDEX_MIRRORS));
}

}  // namespace mireval::env
