#include "platform/reg_listing.hpp"

#include <windows.h>

#include "platform/windows/wide.hpp"

namespace mireval::platform {

std::string decode_reg_listing(std::string_view bytes) {
  if (bytes.empty()) return {};
  const UINT code_page = GetOEMCP();
  const int size = MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), size);
  return to_utf8(wide);
}

std::string exact_listed_data(RegistryHive hive, std::string_view name, std::string listed) {
  // reg has already replaced what its code page lacks (with "?"); a write-back of that text
  // would damage the stored value.
  auto stored = read_environment_value(hive, name);
  if (stored && *stored) return (*stored)->data;
  return listed;
}

}  // namespace mireval::platform
