#include "commands/env/version_text.hpp"

#include <vector>

#include "base/text.hpp"

namespace mireval::env {
namespace {

std::optional<std::string> first_non_blank_line(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = base::trim(text.substr(start, end - start));
    if (!line.empty()) return std::string(line);
    start = end + 1;
  }
  return std::nullopt;
}

std::string_view strip_leading_v(std::string_view text) {
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  return text;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }
bool all_digits(std::string_view s) {
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// "0" or a number without leading zeros that fits 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (s.empty() || !all_digits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = s.find(separator, start);
    parts.push_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Dot-separated, non-empty identifiers of ASCII letters, digits and "-"; numeric ones of a
// pre-release must not have leading zeros.
bool valid_identifiers(std::string_view s, bool numeric_without_leading_zero) {
  for (std::string_view id : split(s, '.')) {
    if (id.empty()) return false;
    for (char c : id) {
      if (!is_identifier_char(c)) return false;
    }
    if (numeric_without_leading_zero && all_digits(id) && id.size() > 1 && id.front() == '0') return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> first_output_line(std::string_view stdout_text, std::string_view stderr_text) {
  if (auto line = first_non_blank_line(stdout_text)) return line;
  return first_non_blank_line(stderr_text);
}

std::optional<std::string> version_from_output(std::string_view stdout_text, std::string_view stderr_text) {
  auto line = first_output_line(stdout_text, stderr_text);
  if (!line) return std::nullopt;
  return std::string(strip_leading_v(*line));
}

std::optional<std::uint64_t> node_major_version(std::string_view version_text) {
  std::string_view rest = strip_leading_v(version_text);
  const std::size_t plus = rest.find('+');
  if (plus != std::string_view::npos) {
    if (!valid_identifiers(rest.substr(plus + 1), false)) return std::nullopt;
    rest = rest.substr(0, plus);
  }
  const std::size_t dash = rest.find('-');
  if (dash != std::string_view::npos) {
    if (!valid_identifiers(rest.substr(dash + 1), true)) return std::nullopt;
    rest = rest.substr(0, dash);
  }
  const auto core = split(rest, '.');
  if (core.size() != 3) return std::nullopt;
  auto major = parse_number(core[0]);
  if (!major || !parse_number(core[1]) || !parse_number(core[2])) return std::nullopt;
  return major;
}

bool check_node_version(std::string_view version_text) {
  const auto major = node_major_version(version_text);
  return major && *major >= 22;
}

}  // namespace mireval::env
