#include "webview/plugins/plugin_args.hpp"

#include <fmt/format.h>

namespace mireval::webview {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail);
}

const Json* present_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::expected<std::string, std::string> text_arg(const Json& payload, std::string_view key, std::string_view command) {
  const Json* value = present_member(payload, key);
  if (value == nullptr) return std::unexpected(invalid_args(key, command, fmt::format("command {} missing required key {}", command, key)));
  if (!value->is_string()) return std::unexpected(invalid_args(key, command, "expected a string"));
  return value->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> optional_text_arg(const Json& object, std::string_view key,
                                                                         std::string_view command) {
  const Json* value = present_member(object, key);
  if (value == nullptr) return std::optional<std::string>();
  if (!value->is_string()) return std::unexpected(invalid_args(key, command, "expected a string"));
  return std::optional<std::string>(value->get<std::string>());
}

std::expected<bool, std::string> bool_arg(const Json& object, std::string_view key, std::string_view command,
                                          bool fallback) {
  const Json* value = present_member(object, key);
  if (value == nullptr) return fallback;
  if (!value->is_boolean()) return std::unexpected(invalid_args(key, command, "expected a boolean"));
  return value->get<bool>();
}

}  // namespace mireval::webview
