// The lines of a TOML file told apart as the editor needs them: which lines are table headers
// ("[a.b]", "[[a.b]]", a comment after either), which begin a key/value pair and where its
// value stands, and which belong to something else. A value is read with the one TOML reader
// (toml_scan.hpp), across lines, so a line inside a multi-line string or array is never taken
// for a header or a key. Quoted names are decoded.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "config_files/toml_scan.hpp"

namespace mireval::commands {

struct TomlLine {
  enum class Kind {
    Other,       // blank, comment, the rest of a multi-line value, or not TOML at all
    Table,       // [name]
    ArrayTable,  // [[name]]
    KeyValue,    // key = value
  };
  Kind kind = Kind::Other;
  // The header's name or the line's key.
  TomlPath names;
  // The rest of a value that began on an earlier line.
  bool continued = false;
  // Key lines: where the value begins in this line (after "=" and blanks), the line it ends on,
  // and where it ends in that line (before the blanks and the comment after it).
  std::size_t value_begin = 0;
  std::size_t last_line = 0;
  std::size_t value_end = 0;

  bool is_header() const { return kind == Kind::Table || kind == Kind::ArrayTable; }
};

struct ClassifiedToml {
  std::vector<TomlLine> lines;  // one entry per line, in order
  // Where a value first nests deeper than kMaxTomlNesting (line and column, from 1), if one does.
  std::optional<std::pair<std::size_t, std::size_t>> too_deep;
};

ClassifiedToml classify_toml_lines(const std::vector<std::string>& lines);

}  // namespace mireval::commands
