// pip.ini's lines as pip reads them: through Python's configparser, which takes an option's
// name up to the first "=" or ":" and folds its letter case, carries a value on over the lines
// indented deeper than its option (blank and comment lines between them included), and refuses
// a file that names one option twice in a section; pip then reads "_" as "-" in the name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mireval::config {

// Makes "index-url = {url}" the one index-url option of [global]: it takes the place of the
// first line that sets the option there, in any spelling pip reads as it, and every other such
// line goes, each with the lines that carry its value on. Without one, the line ends the first
// [global] section (directly before the next header, after the blank lines that end the
// section), or goes into a new [global] section at the end of the file.
void set_pip_index_url(std::vector<std::string>& lines, std::string_view url);

}  // namespace mireval::config
