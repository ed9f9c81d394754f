#include "commands/shared/powershell_text.hpp"

namespace mireval::commands {
namespace {

// The length of the single-quote character at the start of `text`, 0 when there is none.
// U+2018..U+201B are E2 80 98..9B in UTF-8.
std::size_t single_quote_length(std::string_view text) {
  if (!text.empty() && text[0] == '\'') return 1;
  if (text.size() >= 3 && text[0] == '\xE2' && text[1] == '\x80' && text[2] >= '\x98' && text[2] <= '\x9B') return 3;
  return 0;
}

}  // namespace

std::string quote_powershell_single(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size());
  while (!text.empty()) {
    if (std::size_t n = single_quote_length(text); n > 0) {
      quoted.append(text.substr(0, n));
      quoted.append(text.substr(0, n));
      text.remove_prefix(n);
      continue;
    }
    quoted.push_back(text[0]);
    text.remove_prefix(1);
  }
  return quoted;
}

}  // namespace mireval::commands
