#include "commands/config/toml_check.hpp"

#include <fmt/format.h>

#include <optional>
#include <string_view>

#include <toml++/toml.h>

namespace mireval::config {
namespace {

// Why the text is not TOML (the parser's words, with line and column); none when it is.
std::optional<std::string> toml_error(std::string_view text) {
  try {
    (void)toml::parse(text);
    return std::nullopt;
  } catch (const toml::parse_error& error) {
    return fmt::format("{} (line {}, column {})", error.description(), error.source().begin.line,
                       error.source().begin.column);
  }
}

}  // namespace

std::expected<void, std::string> write_toml_lines(const std::filesystem::path& path, const TextLines& before,
                                                  const TextLines& after) {
  if (!toml_error(joined_text(before))) {
    if (auto broken = toml_error(joined_text(after))) {
      return std::unexpected(fmt::format("修改后的 TOML 无法解析，文件未改动: {}", *broken));
    }
  }
  return write_lines(path, after);
}

}  // namespace mireval::config
