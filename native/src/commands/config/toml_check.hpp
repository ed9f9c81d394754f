// The guard of every TOML file the line editor changes: the result is parsed before it is
// written, so an edit never turns a file its agent can read into one it cannot.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "commands/config/text_lines.hpp"

namespace mireval::config {

// write_lines of `after`, unless `before` (the file as it was read) is TOML and `after` is not:
// then nothing is written and the error says why ("修改后的 TOML 无法解析，文件未改动: {}").
// A file that was no TOML before is written as the edit made it.
std::expected<void, std::string> write_toml_lines(const std::filesystem::path& path, const TextLines& before,
                                                  const TextLines& after);

}  // namespace mireval::config
