#include "base/win_cmdline.hpp"

namespace mireval::base {
namespace {

// Appends one argument: quoted when `force_quotes`, empty, or holding a blank or a tab; a double
// quote inside is preceded by a backslash; the backslashes right before a double quote or
// before the closing quote are doubled.
void append_windows_argument(std::string& line, std::string_view arg, bool force_quotes) {
  const bool quote = force_quotes || arg.empty() || arg.find_first_of(" \t") != std::string_view::npos;
  if (quote) line.push_back('"');
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // n backslashes before a quote become 2n + 1, so the quote stays literal.
      if (c == '"') line.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    line.push_back(c);
  }
  // n trailing backslashes become 2n, so the closing quote stays a delimiter.
  if (quote) {
    line.append(backslashes, '\\');
    line.push_back('"');
  }
}

}  // namespace

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
  std::string line;
  append_windows_argument(line, program, true);
  for (const auto& arg : args) {
    line.push_back(' ');
    append_windows_argument(line, arg, false);
  }
  return line;
}

}  // namespace mireval::base
