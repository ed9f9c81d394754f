// ASCII letter case, as Windows compares names (environment variables, registry keys, file
// names) and as protocols compare theirs (schemes, header names). Only A-Z and a-z change;
// every other byte, UTF-8 sequences included, stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace mireval::base {

constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

bool equal_ignoring_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);
bool contains_ignoring_case(std::string_view text, std::string_view part);

}  // namespace mireval::base
