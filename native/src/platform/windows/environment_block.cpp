#include "platform/windows/environment_block.hpp"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/windows/wide.hpp"

namespace mireval::platform {

std::wstring environment_block(const Environment& env) {
  std::vector<std::wstring> entries;
  for (const auto& [name, value] : env.pairs()) entries.push_back(to_wide(name + "=" + value));
  std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const auto& entry : entries) {
    block += entry;
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

}  // namespace mireval::platform
