#include "commands/session_history/jsonl_lines.hpp"

#include "base/text.hpp"

namespace mireval::session_history {

std::vector<std::string_view> jsonl_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = base::trim(text.substr(0, end));
    if (!line.empty()) lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<LineValue> parse_jsonl_line(std::string_view line) {
  // The parser would skip a byte-order mark; such a line is no JSON.
  if (line.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  LineValue value = LineValue::parse(line, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

const LineValue* member(const LineValue& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

std::optional<std::string> string_member(const LineValue& value, std::string_view key) {
  const LineValue* found = member(value, key);
  if (found == nullptr || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace mireval::session_history
