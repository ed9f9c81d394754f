#include "config_files/json_files.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/text.hpp"
#include "config_files/config_files.hpp"
#include "platform/whole_file.hpp"

namespace mireval::commands {

namespace fs = std::filesystem;

namespace {

// "line L, column C" of the byte at `offset` (both from 1, columns in bytes).
std::string position_text(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, offset);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t last_line_feed = before.rfind('\n');
  const std::size_t column = offset - (last_line_feed == std::string_view::npos ? 0 : last_line_feed + 1) + 1;
  return fmt::format("line {}, column {}", line, column);
}

// Where the text first opens more than kMaxJsonDepth arrays and objects, as a byte offset; none
// when it never does. Brackets inside strings do not count. The parser finds every other fault
// itself.
std::optional<std::size_t> too_deep_at(std::string_view text) {
  int depth = 0;
  bool in_string = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

// Whether the file there now begins with a byte-order mark, which its rewrite then keeps.
bool starts_with_byte_order_mark(const fs::path& path) {
  auto bytes = platform::read_whole_file(path);
  return bytes && bytes->starts_with(kByteOrderMark);
}

}  // namespace

std::string json_error_text(const JsonValue::exception& error, std::string_view text) {
  const std::string library_message = platform::json_library_message(error);
  const std::string_view message = library_message;
  const auto* parse_error = dynamic_cast<const JsonValue::parse_error*>(&error);
  const auto reason = message.find(": ");
  if (parse_error == nullptr || parse_error->byte == 0 || !message.starts_with("parse error at line ") ||
      reason == std::string_view::npos) {
    return std::string(message);
  }
  // The library's own column is 0 when it took the line feed after a number and gave it back;
  // the position is counted here from the byte instead. At the end of the text the byte is the
  // one after the last.
  return fmt::format("parse error at {}{}", position_text(text, std::min(parse_error->byte - 1, text.size())),
                     message.substr(reason));
}

std::expected<JsonValue, std::string> read_json_file(const fs::path& path) {
  if (!metadata_readable(path)) return JsonValue::object();
  auto bytes = platform::read_whole_file(path);
  if (!bytes) return std::unexpected(fmt::format("读取配置文件失败: {}", bytes.error().text()));
  if (!base::is_valid_utf8(*bytes)) {
    return std::unexpected(std::string("读取配置文件失败: stream did not contain valid UTF-8"));
  }
  // One byte-order mark (Windows PowerShell writes one) is read past, as the agents do;
  // write_json_pretty keeps it.
  if (bytes->starts_with(kByteOrderMark)) bytes->erase(0, kByteOrderMark.size());
  if (base::trim(*bytes).empty()) return JsonValue::object();
  // The parser would skip a second one silently; the file is refused instead.
  if (bytes->starts_with(kByteOrderMark)) {
    return std::unexpected(std::string("解析 JSON 失败: byte-order mark at line 1, column 1"));
  }
  // The parser takes a NUL byte for the end of its input and would answer the value before it,
  // dropping whatever follows. JSON has no place for one (in a string it must be escaped).
  if (const std::size_t nul = bytes->find('\0'); nul != std::string::npos) {
    return std::unexpected(fmt::format("解析 JSON 失败: NUL byte at {}", position_text(*bytes, nul)));
  }
  if (auto where = too_deep_at(*bytes)) {
    return std::unexpected(fmt::format("解析 JSON 失败: nesting deeper than {} levels at {}", kMaxJsonDepth,
                                       position_text(*bytes, *where)));
  }
  try {
    return JsonValue::parse(*bytes);
  } catch (const JsonValue::exception& e) {
    return std::unexpected(fmt::format("解析 JSON 失败: {}", json_error_text(e, *bytes)));
  }
}

std::optional<std::string> read_json_string(const fs::path& path, KeyPath keys) {
  auto root = read_json_file(path);
  if (!root) return std::nullopt;
  const JsonValue* current = &*root;
  for (std::string_view key : keys) {
    if (!current->is_object()) return std::nullopt;
    auto member = current->find(key);
    if (member == current->end()) return std::nullopt;
    current = &*member;
  }
  if (!current->is_string()) return std::nullopt;
  return current->get<std::string>();
}

std::expected<void, std::string> write_json_pretty(const fs::path& path, const JsonValue& value,
                                                   const platform::AtomicWriteOptions& options) {
  auto written =
      platform::write_json_file(path, value, {.byte_order_mark = starts_with_byte_order_mark(path), .file = options});
  if (written) return {};
  switch (written.error().step) {
    case platform::JsonWriteStep::MakeFolder:
      return std::unexpected(fmt::format("创建目录失败: {}", written.error().text));
    case platform::JsonWriteStep::Serialize:
      return std::unexpected(fmt::format("序列化 JSON 失败: {}", written.error().text));
    case platform::JsonWriteStep::Write: break;
  }
  return std::unexpected(fmt::format("写入配置文件失败: {}", written.error().text));
}

void set_json_path(JsonValue& root, KeyPath keys, JsonValue value) {
  JsonValue* current = &root;
  std::size_t left = keys.size();
  for (std::string_view key : keys) {
    if (!current->is_object()) *current = JsonValue::object();
    JsonValue& member = (*current)[std::string(key)];
    if (--left == 0) {
      member = std::move(value);
      return;
    }
    current = &member;
  }
}

void remove_json_path(JsonValue& root, KeyPath keys) {
  JsonValue* current = &root;
  std::size_t left = keys.size();
  for (std::string_view key : keys) {
    if (!current->is_object()) return;
    auto member = current->find(key);
    if (member == current->end()) return;
    if (--left == 0) {
      current->erase(member);
      return;
    }
    current = &*member;
  }
}

}  // namespace mireval::commands
