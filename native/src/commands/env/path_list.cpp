#include "commands/env/path_list.hpp"

#include <unordered_set>

#include "base/ascii_case.hpp"
#include "base/text.hpp"

namespace mireval::env {
namespace {

std::optional<std::string> value_after_type(std::string_view line) {
  for (std::string_view type : {std::string_view("REG_EXPAND_SZ"), std::string_view("REG_SZ")}) {
    const std::size_t at = line.find(type);
    if (at != std::string_view::npos) return std::string(base::trim(line.substr(at + type.size())));
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> split_path_entries(std::string_view list, char separator) {
  std::vector<std::string> entries(1);
  bool quoted = false;
  for (const char c : list) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == separator && !quoted) {
      entries.emplace_back();
    } else {
      entries.back().push_back(c);
    }
  }
  return entries;
}

std::string append_path_entry(std::string_view list, std::string_view entry, char separator) {
  return append_path_entries(list, {std::string(entry)}, separator);
}

std::string append_path_entries(std::string_view list, const std::vector<std::string>& entries, char separator) {
  // Entries compared by their ASCII lower case.
  auto key = [](std::string_view entry) { return base::ascii_lower(entry); };
  // Kept equal to the entries of `result`: an empty text holds the one empty entry, which is
  // gone once something is appended to it.
  std::unordered_set<std::string> present;
  for (const auto& existing : split_path_entries(list, separator)) present.insert(key(existing));
  std::string result(list);
  for (const auto& entry : entries) {
    if (!present.insert(key(entry)).second) continue;
    if (result.empty()) {
      present.erase(std::string());
    } else {
      result += separator;
    }
    if (entry.find(separator) == std::string::npos) {
      result += entry;
    } else {
      result += '"';
      result += entry;
      result += '"';
    }
  }
  return result;
}

std::optional<std::string> read_reg_path_value(std::string_view listing) {
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string_view::npos) end = listing.size();
    std::string_view line = listing.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = base::trim(line);
    if (base::starts_with_ignoring_case(line, "Path")) {
      if (auto value = value_after_type(line)) return value;
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace mireval::env
