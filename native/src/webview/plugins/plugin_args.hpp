// Reading the arguments of plug-in calls, with the rejection texts of the command surface:
// "invalid args `{key}` for command `{command}`: {detail}".
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "webview/call.hpp"

namespace mireval::webview {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail);

// The member `key` of an object, or null when it is missing or null.
const Json* present_member(const Json& object, std::string_view key);

// A required text member.
std::expected<std::string, std::string> text_arg(const Json& payload, std::string_view key, std::string_view command);

// An optional text member: nothing when it is missing or null.
std::expected<std::optional<std::string>, std::string> optional_text_arg(const Json& object, std::string_view key,
                                                                         std::string_view command);

// An optional boolean member: `fallback` when it is missing or null.
std::expected<bool, std::string> bool_arg(const Json& object, std::string_view key, std::string_view command,
                                          bool fallback);

}  // namespace mireval::webview
