/*
 * Turns a text file into a list of lines and back, and picks keys and values out of single lines.
 * read_lines sets the byte-order mark aside and has split_lines copy out the rest; write_lines
 * makes the folder, then passes joined_text's bytes to the atomic writer. The round trip is not
 * byte-exact: CRLF endings come back as LF, and a last line without an ending gains one.
 */
#include "config_files/text_lines.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "config_files/config_files.hpp"
#include "platform/whole_file.hpp"

namespace mireval::commands {

namespace fs = std::filesystem;

// "a\r\nb\r" gives "a" and "b\r", since no LF follows the second CR; "\n" gives one empty line,
// and empty text gives none.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) {
      lines.emplace_back(text);
      break;
    }
    std::string_view line = text.substr(0, lf);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    text.remove_prefix(lf + 1);
  }
  return lines;
}

std::expected<TextLines, std::string> read_lines(const fs::path& path) {
  if (!metadata_readable(path)) return TextLines{};
  auto bytes = platform::read_whole_file(path);
  if (!bytes) return std::unexpected(fmt::format("读取文件失败: {}", bytes.error().text()));
  // `text` only views `bytes`, so the lines must be copied out before this function returns.
  std::string_view text = *bytes;
  TextLines result;
  if (text.starts_with(kByteOrderMark)) {
    result.byte_order_mark = true;
    text.remove_prefix(kByteOrderMark.size());
  }
  result.lines = split_lines(text);
  return result;
}

std::string joined_text(const TextLines& text) {
  std::string bytes(text.byte_order_mark ? kByteOrderMark : "");
  for (const std::string& line : text.lines) {
    bytes += line;
    bytes += '\n';
  }
  return bytes;
}

std::expected<void, std::string> ensure_parent_dir(const fs::path& path) {
  if (auto made = platform::make_folder(path.parent_path()); !made) {
    return std::unexpected(fmt::format("创建目录失败: {}", made.error().text()));
  }
  return {};
}

std::expected<void, std::string> write_lines(const fs::path& path, const TextLines& text,
                                             const platform::AtomicWriteOptions& options) {
  if (auto made = ensure_parent_dir(path); !made) return made;
  if (auto written = platform::write_file_atomic(path, joined_text(text), options); !written) {
    return std::unexpected(fmt::format("写入文件失败: {}", written.error().text()));
  }
  return {};
}

bool is_blank(std::string_view line) { return base::trim(line).empty(); }

std::string unquote_value(std::string_view raw) {
  std::string_view value = base::trim(raw);
  // The order matters: "'a'" loses both kinds and gives a, while '"a"' keeps its double quotes, as
  // they are not outermost in the first pass. Quotes need not pair up.
  for (char quote : {'"', '\''}) {
    while (value.starts_with(quote)) value.remove_prefix(1);
    while (value.ends_with(quote)) value.remove_suffix(1);
  }
  return std::string(value);
}

namespace {

// The key before the first "=" of a trimmed line; none for comments, lines without "=" and
// empty keys.
std::optional<std::string_view> key_part(std::string_view trimmed) {
  if (trimmed.empty() || trimmed.starts_with('#')) return std::nullopt;
  const std::size_t eq = trimmed.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view key = base::trim(trimmed.substr(0, eq));
  if (key.empty()) return std::nullopt;
  return key;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> parse_key_value(std::string_view line) {
  const std::string_view trimmed = base::trim(line);
  // Tested here and not in key_part, which parse_line_key shares: there "[a=b" has the key "[a".
  if (trimmed.starts_with('[')) return std::nullopt;
  auto key = key_part(trimmed);
  if (!key) return std::nullopt;
  // key_part has already found an "=", so find cannot fail here. Only the first one splits:
  // "a=b=c" gives "b=c". A trailing comment stays in the value.
  return std::pair{std::string(*key), unquote_value(trimmed.substr(trimmed.find('=') + 1))};
}

std::optional<std::string> parse_line_key(std::string_view line) {
  auto key = key_part(base::trim(line));
  if (!key) return std::nullopt;
  return std::string(*key);
}

}  // namespace mireval::commands
