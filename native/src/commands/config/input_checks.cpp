#include "commands/config/input_checks.hpp"

namespace mireval::config {

bool has_control_character(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    // U+0080 to U+009F are encoded as C2 80 to C2 9F.
    if (byte == 0xC2 && i + 1 < utf8.size()) {
      const auto next = static_cast<unsigned char>(utf8[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

bool is_unsafe_mirror_address(std::string_view url) {
  return has_control_character(url) || url.find_first_of("\"\\") != std::string_view::npos;
}

}  // namespace mireval::config
