#include "platform/code_page.hpp"

#include <windows.h>

#include "platform/windows/wide.hpp"

namespace mireval::platform {

std::optional<std::string> decode_code_page(std::string_view bytes, CodePage page) {
  if (bytes.empty()) return std::string();
  const auto cp = static_cast<UINT>(page);
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
  return to_utf8(wide);
}

}  // namespace mireval::platform
