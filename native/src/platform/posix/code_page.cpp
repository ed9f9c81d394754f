#include "platform/code_page.hpp"

#include <iconv.h>

#include <cerrno>

namespace mireval::platform {

std::optional<std::string> decode_code_page(std::string_view bytes, CodePage page) {
  iconv_t converter = ::iconv_open("UTF-8", page == CodePage::Gbk ? "CP936" : "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(bytes.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* to = out.data();
  std::size_t out_left = out.size();
  const std::size_t converted = ::iconv(converter, &in, &in_left, &to, &out_left);
  ::iconv_close(converter);
  // Every character becomes at most four bytes, so only an invalid or cut sequence stops it.
  if (converted == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace mireval::platform
