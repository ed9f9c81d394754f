// The lines of a TOML file told apart as the line editor needs them: which lines are table
// headers ("[a.b]", "[[a.b]]", a comment after either), which begin a key/value pair, and which
// belong to something else. Multi-line strings and arrays are followed across lines, so a
// line inside them is never taken for a header or a key. Quoted names are decoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mireval::commands {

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
  // The rest of a value that began on an earlier line.
  bool continued = false;
  // Key lines: where the value begins (after "=" and blanks) and where it ends (before the
  // blanks and the comment after it, or at the end of the line), as offsets into the line; and
  // whether it goes on past this line (a multi-line string or array).
  std::size_t value_begin = 0;
  std::size_t value_end = 0;
  bool value_spans_lines = false;

  bool is_header() const { return kind == Kind::Table || kind == Kind::ArrayTable; }
  // Whether this is the header "[name]" of the dotted table name `dotted`.
  bool is_table(std::string_view dotted) const;
  // Whether this is the line of the single (undotted) key `key`.
  bool is_key(std::string_view key) const;
};

// One entry per line, in order.
std::vector<TomlLine> classify_toml_lines(const std::vector<std::string>& lines);

// The last line of the value that begins on line `i`: past the lines that carry on a
// multi-line string or array, so that a key's line is replaced or removed with its whole value.
std::size_t last_line_of_value(const std::vector<TomlLine>& kinds, std::size_t i);

// The dotted key (bare, "basic" or 'literal' parts, quotes decoded) that begins at `i` after
// any blanks; `i` ends after it and its trailing blanks. None when no key stands there.
std::optional<std::vector<std::string>> read_dotted_key(std::string_view text, std::size_t& i);

// "model_providers.kovrin" as its parts; the names callers use hold no quotes.
std::vector<std::string> dotted_parts(std::string_view dotted);

// Parts joined into a dotted key as TOML writes it: bare where they can be, quoted otherwise.
std::string dotted_key_text(const std::vector<std::string>& parts);

}  // namespace mireval::commands
