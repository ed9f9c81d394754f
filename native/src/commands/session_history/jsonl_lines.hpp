// JSON-lines files as the agents write them: one JSON value per line, read leniently.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mireval::session_history {

using LineValue = nlohmann::json;

// The lines of the text split at LF, each trimmed of Unicode white space (a CR before the LF
// goes with it); blank lines are left out. The views point into `text`.
std::vector<std::string_view> jsonl_lines(std::string_view text);

// The one JSON value on the line; none when the line does not hold exactly one (a line that
// begins with a byte-order mark does not).
std::optional<LineValue> parse_jsonl_line(std::string_view line);

// The member `key` of an object when it is a string; none for every other value.
std::optional<std::string> string_member(const LineValue& value, std::string_view key);
// The member `key` of an object; none when `value` is no object or has no such member.
const LineValue* member(const LineValue& value, std::string_view key);

}  // namespace mireval::session_history
