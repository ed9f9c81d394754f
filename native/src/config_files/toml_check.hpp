// The guard of every TOML file the line editor changes: the result is parsed before it is
// written, so an edit never turns a file its agent can read into one it cannot.
#pragma once

#include <expected>
#include <string>

#include "config_files/text_lines.hpp"

namespace mireval::commands {

// Nothing when `after` may be written: it is TOML, or `before` (the file as it was read) was
// none either. Otherwise why not ("修改后的 TOML 无法解析，文件未改动: {}"). Lines that are not
// UTF-8 (a comment in another encoding) are judged as if their stray bytes were U+FFFD, so
// they cost the file its check no more than its edit.
std::expected<void, std::string> check_toml_edit(const TextLines& before, const TextLines& after);

}  // namespace mireval::commands
