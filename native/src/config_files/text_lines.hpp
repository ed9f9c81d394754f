// Text configuration files (.npmrc, pip.ini, uv.toml, config.toml, .env) as lists of lines:
// read, changed line by line and written back, never parsed as a whole.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/atomic_file.hpp"

namespace mireval::commands {

// A file's lines without their endings. A byte-order mark at the start of the file is set
// aside, so the first line is recognised like every other, and written back at the very start.
// Lines are the file's bytes: a line that is not valid UTF-8 keeps them.
struct TextLines {
  bool byte_order_mark = false;
  std::vector<std::string> lines;
};

// Splits at LF; a CR right before an LF goes with it, any other CR stays in its line. A last
// line without LF is kept; a final LF gives no empty line after it.
std::vector<std::string> split_lines(std::string_view text);

// A missing file (its metadata cannot be read) gives no lines. Error: "读取文件失败: {}".
std::expected<TextLines, std::string> read_lines(const std::filesystem::path& path);

// The file's bytes for the lines: the byte-order mark, then every line followed by LF.
std::string joined_text(const TextLines& text);

// Writes every line followed by LF, creating the file's folder first.
// Errors: "创建目录失败: {}", "写入文件失败: {}".
std::expected<void, std::string> write_lines(const std::filesystem::path& path, const TextLines& text,
                                             const platform::AtomicWriteOptions& options = {});

// Creates the folder that will hold `path`, with every missing folder above it.
// Error: "创建目录失败: {}".
std::expected<void, std::string> ensure_parent_dir(const std::filesystem::path& path);

bool is_blank(std::string_view line);

// "key = value" lines: nothing for blank lines, lines starting with "#" or "[", lines without
// "=" and an empty key. The value is trimmed, then loses every double quote at both ends, then
// every single quote.
std::optional<std::pair<std::string, std::string>> parse_key_value(std::string_view line);
// The same rules for the key alone, except that a line starting with "[" is not excluded.
std::optional<std::string> parse_line_key(std::string_view line);

// Trims, then strips double quotes and then single quotes from both ends.
std::string unquote_value(std::string_view raw);

}  // namespace mireval::commands
