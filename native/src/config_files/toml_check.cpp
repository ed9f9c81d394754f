#include "config_files/toml_check.hpp"

#include <fmt/format.h>

#include <optional>
#include <string_view>

#include <toml++/toml.h>

#include "base/text.hpp"

namespace mireval::commands {
namespace {

// Why the text is not TOML (the parser's words, with line and column); none when it is.
std::optional<std::string> toml_error(const TextLines& text) {
  const std::string readable = base::decode_utf8_lossy(joined_text(text));
  try {
    (void)toml::parse(readable);
    return std::nullopt;
  } catch (const toml::parse_error& error) {
    return fmt::format("{} (line {}, column {})", error.description(), error.source().begin.line,
                       error.source().begin.column);
  }
}

}  // namespace

std::expected<void, std::string> check_toml_edit(const TextLines& before, const TextLines& after) {
  if (toml_error(before)) return {};
  if (auto broken = toml_error(after)) {
    return std::unexpected(fmt::format("修改后的 TOML 无法解析，文件未改动: {}", *broken));
  }
  return {};
}

}  // namespace mireval::commands
