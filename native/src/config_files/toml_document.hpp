// A TOML file as its lines, with what the editor knows of them, kept current through each
// edit: which lines are headers, keys and the rest of values that span lines, and the key path
// of each key line. A table is set, removed and read in whatever form the file gives it: under
// its "[a.b]" header (the run of lines up to the next header of either kind, and any later run
// of the same header), as dotted keys of an enclosing table ("b.key = …" under "[a]",
// "a.b.key = …" in the root), or as an inline table, on one line or over several
// ("a = { b = { … } }", "b = { … }" under "[a]"). Every byte an edit does not change stays as
// it was, the comment after a changed value included.
//
// Where something missing goes is the document's own rule: a key at the end of its table's
// first run (ahead of the blank lines before the next header), a dotted key after the table's
// last dotted key, a member at the end of its inline table (a missing inline table as a member
// on one line), and a table right after the table that the document last changed under its
// own header (so that settings made together stay together), else at the end of the file.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config_files/toml_lines.hpp"
#include "config_files/toml_scan.hpp"

namespace mireval::commands {

class TomlDocument {
 public:
  // A key and its TOML value text, one line ("\"x\"", "true").
  struct Entry {
    std::string key;
    std::string value;
  };

  // Error, when a value nests deeper than kMaxTomlNesting: "修改后的 TOML 无法解析，文件未改动: {}"
  // (no edit is tried on such a file).
  static std::expected<TomlDocument, std::string> from_lines(std::vector<std::string> lines);

  // Makes `value` the value of `key` in `table` (empty: the root). Every line of the key there is
  // replaced (a key under a header is written afresh, "key = value", keeping the comment after
  // its old value; a dotted key or an inline member keeps its key as written). A missing key,
  // or a table that is missing or whose name a value other than a table holds, is placed by the
  // document's rule. Error, with nothing changed, when an inline table that holds it cannot be
  // read: "无法在原处修改内联表 {}，文件未改动: {}".
  std::expected<void, std::string> set(const TomlPath& table, std::string_view key, std::string_view value);

  // The entries become the first lines of the root's content, in their order (after the
  // comments that open the file, and apart from what follows by a blank line); their old lines
  // in the root go, each one's comment going on with its new line.
  void set_leading_root_keys(std::span<const Entry> entries);

  // Removes what the path names, whole, in every form: a key's lines, or a table's header with
  // the lines under it (up to its last key line; blank and comment lines before the next header
  // stay), the headers of the tables below it with theirs, its dotted keys, and its member of
  // an inline table. Error as set's, with nothing changed.
  std::expected<void, std::string> remove(const TomlPath& path);

  // The first non-empty text value of `key` in `table` (empty: the root); none when there is
  // none. A line that is not UTF-8 gives no value.
  std::optional<std::string> value(const TomlPath& table, std::string_view key) const;

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  explicit TomlDocument(std::vector<std::string> lines);
  void reindex();

  // How the file defines a table: the first line that defines it decides.
  struct Place {
    enum class Form { None, Header, Dotted, Inline } form = Form::None;
    std::size_t line = 0;  // Dotted and Inline: the first line that defines it
  };
  Place find_table(const TomlPath& table) const;

  void set_under_header(const TomlPath& table, std::string_view key, std::string_view value);
  void set_dotted(const TomlPath& table, std::size_t first, std::string_view key, std::string_view value);
  // False when the inline value holds no such table.
  std::expected<bool, std::string> set_inline(const TomlPath& table, std::size_t line, std::string_view key,
                                              std::string_view value);
  void add_table(const TomlPath& table, std::string_view key, std::string_view value);

  std::vector<std::size_t> dotted_group(const TomlPath& table, std::size_t first) const;
  std::string value_text(std::size_t line) const;
  void put_value_text(std::size_t line, std::string_view text);
  std::string unreadable_inline(std::size_t line, std::size_t offset) const;
  std::size_t last_line_of_table(std::size_t header) const;
  std::string tail_of_value(std::size_t line) const;

  std::vector<std::string> lines_;
  std::vector<TomlLine> kinds_;
  std::vector<TomlPath> tables_;                // per line: the table the line stands in
  std::vector<std::optional<TomlPath>> paths_;  // per key line outside arrays of tables: its full key path
  std::optional<TomlPath> last_header_table_;
  std::optional<std::pair<std::size_t, std::size_t>> too_deep_;  // see ClassifiedToml
};

}  // namespace mireval::commands
