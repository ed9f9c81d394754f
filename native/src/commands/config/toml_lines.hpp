// The lines of a TOML file told apart as the line editor needs them: which lines are table
// headers ("[a.b]", "[[a.b]]", a comment after either), which begin a key/value pair, and which
// belong to something else. Multi-line strings and arrays are followed across lines, so a
// line inside them is never taken for a header or a key. Quoted names are decoded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mireval::config {

struct TomlLine {
  enum class Kind {
    Other,       // blank, comment, the rest of a multi-line value, or not TOML at all
    Table,       // [name]
    ArrayTable,  // [[name]]
    KeyValue,    // key = value
  };
  Kind kind = Kind::Other;
  // The header's name or the line's key, one part per dotted component, quotes decoded.
  std::vector<std::string> names;

  bool is_header() const { return kind == Kind::Table || kind == Kind::ArrayTable; }
  // Whether this is the header "[name]" of the dotted table name `dotted`.
  bool is_table(std::string_view dotted) const;
  // Whether this is the line of the single (undotted) key `key`.
  bool is_key(std::string_view key) const;
};

// One entry per line, in order.
std::vector<TomlLine> classify_toml_lines(const std::vector<std::string>& lines);

}  // namespace mireval::config
