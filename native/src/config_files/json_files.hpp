// The agents' JSON files (settings.json, opencode.json): read whole, changed at key paths in
// memory and written back pretty-printed with sorted keys.
#pragma once

#include <expected>
#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/atomic_file.hpp"

namespace mireval::commands {

// Objects keep their members sorted by key (byte order), as the files are written.
using JsonValue = nlohmann::json;
using KeyPath = std::initializer_list<std::string_view>;

// Deeper documents are refused: the writer recurses once per level.
inline constexpr int kMaxJsonDepth = 128;

// A missing or blank file is an empty object; a duplicate key keeps its last value; one leading
// UTF-8 byte-order mark is read past. Errors: "读取配置文件失败: {}", "解析 JSON 失败: {}" (also
// for nesting deeper than kMaxJsonDepth).
std::expected<JsonValue, std::string> read_json_file(const std::filesystem::path& path);

// The string at the key path; none for any other value and for every read error.
std::optional<std::string> read_json_string(const std::filesystem::path& path, KeyPath keys);

// Two-space indent, sorted keys, no final newline; a byte-order mark when the file there begins
// with one. Errors: "创建目录失败: {}", "序列化 JSON 失败: {}", "写入配置文件失败: {}".
std::expected<void, std::string> write_json_pretty(const std::filesystem::path& path, const JsonValue& value,
                                                   const platform::AtomicWriteOptions& options = {});

// The JSON library's message without its "[json.exception.KIND.ID] " prefix: what is wrong and,
// for `text` that does not parse, where ("parse error at line 1, column 4: syntax error ..."):
// the line and column (from 1, columns in bytes) of the last byte the reader took.
std::string json_error_text(const JsonValue::exception& error, std::string_view text = {});

// Stores `value` at the key path, turning the top and every step on the way into objects.
void set_json_path(JsonValue& root, KeyPath keys, JsonValue value);
// Removes the member at the key path when it is there; emptied objects stay.
void remove_json_path(JsonValue& root, KeyPath keys);

}  // namespace mireval::commands
