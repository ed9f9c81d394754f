// Reading a call's arguments from its payload in the row's order, with the rejection texts the
// page sees: "invalid args `{key}` for command `{command}`: {detail}".
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "app/command_table.hpp"

namespace mireval::app {

// The payload of a call: a JSON value, or raw bytes (which no argument accepts).
using Payload = std::variant<Json, std::vector<std::uint8_t>>;

// Decodes every argument of `row`; the first that fails ends the decoding with its text.
std::expected<Args, std::string> decode_args(const CommandRow& row, const Payload& payload);

// How a JSON value is named in a type or value error: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_found(const Json& value);

}  // namespace mireval::app
