// Path lists as Windows writes them: entries separated by a separator (";" in the registry, the
// platform's separator in the process PATH), where a stretch in double quotes may hold the
// separator and the quotes are not part of the entry. Every separator counts: two in a row or
// one at the end give an empty entry, and an empty text holds one empty entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mireval::env {

inline constexpr char kRegistryPathSeparator = ';';

std::vector<std::string> split_path_entries(std::string_view list, char separator);

// The list unchanged, byte for byte, when it already holds the entry (two entries are the same
// when equal ignoring ASCII letter case; nothing else is normalised); else the list, the
// separator and the entry (the entry alone for an empty list). An entry that holds the
// separator is written in double quotes, so that it is read back as one entry.
std::string append_path_entry(std::string_view list, std::string_view entry, char separator);

// append_path_entry of each entry in turn, in time linear in the lengths (a Path of thousands
// of entries is refreshed at once).
std::string append_path_entries(std::string_view list, const std::vector<std::string>& entries, char separator);

// The data of the Path value in what "reg query ... /v Path" listed: on the first line that
// begins with "Path" (any letter case) and names a type, the text after the first
// "REG_EXPAND_SZ", else after the first "REG_SZ", trimmed. None when no line does.
std::optional<std::string> read_reg_path_value(std::string_view listing);

}  // namespace mireval::env
