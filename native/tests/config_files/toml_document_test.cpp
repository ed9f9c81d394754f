// The tables of Codex's config.toml in every form a user may give them (a header, dotted keys,
// an inline table on one line, an inline table whose array spans lines), each with a long array
// and comments: applying the relay, applying it again and clearing it leave one table each, in
// the user's own form, that reads back right and parses.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <toml++/toml.h>

#include "commands/config/codex_files.hpp"
#include "config_files/text_lines.hpp"
#include "config_files/toml_document.hpp"
#include "config_files/toml_lines.hpp"
#include "platform/stack_thread.hpp"

namespace {

using namespace mireval;
using Lines = std::vector<std::string>;

// The base URL that applying the relay is expected to leave in the provider's table.
constexpr const char* kRelayV1 = "https://relay.example.com/v1";

// A long array (more than 120 columns on one line) of quoted names.
std::vector<std::string> names(const char* pattern, int count) {
  std::vector<std::string> list;
  for (int i = 1; i <= count; ++i) list.push_back(fmt::format(fmt::runtime(pattern), i));
  return list;
}
// These lists must stay defined above kCases, which builds its texts from them and keeps their
// addresses; objects in one source file are initialised in the order they appear.
const std::vector<std::string> kModels = names("model-{}", 40);
const std::vector<std::string> kRoots = names("/home/user/projects/a-rather-long-project-folder-{}", 6);

// The separator closes one quote and opens the next, and the format supplies the outer pair. Names
// are not escaped, so they must hold no quote or backslash, and an empty list would give one empty
// string instead of an empty array.
std::string quoted_one_line(const std::vector<std::string>& list) {
  return fmt::format("[\"{}\"]", fmt::join(list, "\", \""));
}
// The array over several lines, a comment after its first element.
std::string spanning(const std::vector<std::string>& list) {
  // The last element keeps its comma, which TOML allows in arrays. No line end follows the
  // bracket, so a fixture can go on behind it with the rest of an inline table.
  std::string text = "[\n";
  for (std::size_t i = 0; i < list.size(); ++i) text += "  \"" + list[i] + "\"," + (i == 0 ? " # the first\n" : "\n");
  return text + "]";
}

// One way of writing one of the two tables that the relay touches, the provider or the sandbox.
// The other table is absent from the text, so applying has to create it.
struct Case {
  const char* name;
  std::string before;
  const char* table;       // the table the user wrote in this form
  int headers;             // its "[...]" header lines after apply: 1 for the header form, else 0
  const char* array_path;  // where the user's long array is, and what it holds
  // Points to kModels or kRoots, so the expected elements are the very ones the text was built
  // from.
  const std::vector<std::string>* array;
  std::vector<std::string> comments_cleared;  // what clear keeps (apply keeps every comment)
};

// Comments inside a removed provider go with it, so clearing keeps fewer than applying: in the
// first case "# mine" and "# the profiles" stay, but "# the relay" on the header does not. The
// sandbox table is not removed, so its comments are expected to survive both steps.
const Case kCases[] = {
    {"provider: a header with a sub-table",
     "# mine\n[model_providers.kovrin] # the relay\nname = \"mine\"\nmodels = " + quoted_one_line(kModels) +
         "\n\n[model_providers.kovrin.http_headers]\nX-Team = \"a\"\n\n# the profiles\n[profiles.fast]\nmodel = "
         "\"fast\"\n",
     "model_providers.kovrin",
     1,
     "model_providers.kovrin.models",
     &kModels,
     {"# mine", "# the profiles"}},
    {"provider: dotted keys",
     "model_providers.kovrin.name = \"mine\" # mine\nmodel_providers.kovrin.models = " + quoted_one_line(kModels) +
         "\n\n[profiles.fast] # fast\nmodel = \"fast\"\n",
     "model_providers.kovrin",
     0,
     "model_providers.kovrin.models",
     &kModels,
     {"# fast"}},
    {"provider: an inline table on one line",
     "model_providers = { kovrin = { name = \"mine\", models = " + quoted_one_line(kModels) +
         " }, other = { name = \"o\" } } # providers\n",
     "model_providers.kovrin",
     0,
     "model_providers.kovrin.models",
     &kModels,
     {"# providers"}},
    {"provider: an inline table over several lines",
     "model_providers = { kovrin = { name = \"mine\", models = " + spanning(kModels) +
         " }, other = { name = \"o\" } } # providers\n[profiles.fast]\nmodel = \"fast\"\n",
     "model_providers.kovrin",
     0,
     "model_providers.kovrin.models",
     &kModels,
     {"# providers"}},
    // Under a header the key's line is replaced whole, as the line editor does everywhere.
    {"sandbox: a header",
     "[sandbox_workspace_write]\n# where\nwritable_roots = " + quoted_one_line(kRoots) +
         " # mine\nnetwork_access = false\n",
     "sandbox_workspace_write",
     1,
     "sandbox_workspace_write.writable_roots",
     &kRoots,
     {"# where", "# mine"}},
    {"sandbox: a dotted key",
     "sandbox_workspace_write.writable_roots = " + quoted_one_line(kRoots) + " # mine\n",
     "sandbox_workspace_write",
     0,
     "sandbox_workspace_write.writable_roots",
     &kRoots,
     {"# mine"}},
    {"sandbox: an inline table on one line",
     "sandbox_workspace_write = { writable_roots = " + quoted_one_line(kRoots) + " } # mine\n",
     "sandbox_workspace_write",
     0,
     "sandbox_workspace_write.writable_roots",
     &kRoots,
     {"# mine"}},
    {"sandbox: an inline table over several lines",
     "sandbox_workspace_write = { writable_roots = " + spanning(kRoots) +
         " } # mine\n[profiles.fast]\nmodel = \"fast\"\n",
     "sandbox_workspace_write",
     0,
     "sandbox_workspace_write.writable_roots",
     &kRoots,
     {"# the first", "# mine"}},
};

// The path is held as separate names, so no dot has to be parsed or quoted.
const commands::TomlPath kProvider{"model_providers", "kovrin"};

// A function that returns a value cannot use ASSERT, so a failure is recorded and an empty
// document is handed back. The test can then go on without reading a missing value.
commands::TomlDocument document_of(Lines lines) {
  auto document = commands::TomlDocument::from_lines(std::move(lines));
  EXPECT_TRUE(document) << document.error();
  return document ? std::move(*document) : *commands::TomlDocument::from_lines({});
}

// Starts from lines and ends in lines, so each step parses the text again, as separate runs on a
// file would, and nothing remembered in a document carries over.
Lines apply(Lines lines) {
  commands::TomlDocument document = document_of(std::move(lines));
  EXPECT_TRUE(config::set_codex_relay(document, "m"));
  return document.lines();
}

// The counterpart of apply, with the same fresh parse of the text.
Lines clear(Lines lines) {
  commands::TomlDocument document = document_of(std::move(lines));
  EXPECT_TRUE(config::remove_codex_relay(document));
  return document.lines();
}

// Reads through the project's own TomlDocument, while parsed() below reads with toml++; the test
// needs both readers to agree on the result.
std::optional<std::string> base_url_of(Lines lines) {
  return document_of(std::move(lines)).value(kProvider, "base_url");
}

// The false says that no byte-order mark is put in front.
std::string text_of(const Lines& lines) { return commands::joined_text({false, lines}); }

// The file as Codex's TOML reader sees it; an empty table (and a failure) when it does not parse.
toml::table parsed(const Lines& lines) {
  try {
    return toml::parse(text_of(lines));
  } catch (const toml::parse_error& error) {
    ADD_FAILURE() << error.description() << " at line " << error.source().begin.line << "\n" << text_of(lines);
    return {};
  }
}

// An element that is not a string becomes "?", so it shows up as a difference. A missing array, or
// another kind of value at the path, gives an empty list.
std::vector<std::string> strings_at(const toml::table& document, const char* path) {
  std::vector<std::string> list;
  if (const toml::array* array = document.at_path(path).as_array()) {
    for (const auto& item : *array) list.push_back(item.value_or(std::string("?")));
  }
  return list;
}

// Counts the headers that name exactly this table: [model_providers.kovrin.http_headers] does not
// count for model_providers.kovrin, nor does an array of tables.
int headers_of(const Lines& lines, std::string_view table) {
  commands::TomlPath parts;
  // Cuts the name at its dots, so "model_providers.kovrin" gives two parts. At the last part dot
  // is npos and the length runs past the end, which substr limits to the rest. Quoted names that
  // contain a dot are not understood.
  for (std::size_t start = 0;;) {
    const std::size_t dot = table.find('.', start);
    parts.emplace_back(table.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  int count = 0;
  for (const auto& kind : commands::classify_toml_lines(lines).lines) {
    count += kind.kind == commands::TomlLine::Kind::Table && kind.names == parts ? 1 : 0;
  }
  return count;
}

// The comments of the fixture: each line's text from its " #" (or its start) on.
std::vector<std::string> comments_of(const Lines& lines) {
  std::vector<std::string> comments;
  for (const std::string& line : lines) {
    // A plain text search that would also find " # " inside a string; it serves for these
    // fixtures, whose values contain none. For 'name = "mine" # mine' the result is "# mine",
    // without the blank before it.
    const std::size_t at = line.starts_with('#') ? 0 : line.find(" # ");
    if (at != std::string::npos) comments.push_back(line.substr(at == 0 ? 0 : at + 1));
  }
  return comments;
}

// Looks for each comment anywhere in the text, so its place and how often it occurs are left open.
void expect_comments(const Lines& lines, const std::vector<std::string>& comments) {
  const std::string text = text_of(lines);
  for (const std::string& comment : comments) EXPECT_NE(text.find(comment), std::string::npos) << "lost: " << comment;
}

TEST(TomlTables, ApplyApplyAgainAndClearKeepEachTableOnceInItsForm) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Lines before = commands::split_lines(c.before);
    // Tells which of the two tables the user wrote, and so which one applying has to add.
    const bool provider = std::string_view(c.table) == "model_providers.kovrin";

    const Lines applied = apply(before);
    const toml::table document = parsed(applied);
    EXPECT_EQ(document.at_path("model_provider").value_or(std::string()), "kovrin");
    // The fixtures name the provider "mine"; applying overwrites that in place.
    EXPECT_EQ(document.at_path("model_providers.kovrin.name").value_or(std::string()), "kovrin");
    EXPECT_EQ(document.at_path("model_providers.kovrin.env_key").value_or(std::string()), "OPENAI_KOVRIN_API_KEY");
    // One sandbox fixture starts with false, so this covers changing the value as well as adding
    // it.
    EXPECT_EQ(document.at_path("sandbox_workspace_write.network_access").value_or(false), true);
    EXPECT_EQ(base_url_of(applied), kRelayV1);
    // The user's long array must keep its elements and their order through edits to its
    // neighbours.
    EXPECT_EQ(strings_at(document, c.array_path), *c.array);
    EXPECT_EQ(headers_of(applied, c.table), c.headers) << text_of(applied);
    // The table that the user did not write is added in header form, exactly once.
    EXPECT_EQ(headers_of(applied, provider ? "sandbox_workspace_write" : "model_providers.kovrin"), 1);
    expect_comments(applied, comments_of(before));

    // Compares the text and not just the parsed values, so repeated keys, extra blank lines or a
    // second header would show.
    EXPECT_EQ(text_of(apply(applied)), text_of(applied)) << "a second apply changes nothing";

    const Lines cleared = clear(applied);
    const toml::table rest = parsed(cleared);
    EXPECT_FALSE(rest.at_path("model_providers.kovrin")) << text_of(cleared);
    EXPECT_FALSE(rest.at_path("model_provider"));
    EXPECT_EQ(base_url_of(cleared), std::nullopt);
    // Clearing takes away the provider but leaves the sandbox setting that applying made.
    EXPECT_EQ(rest.at_path("sandbox_workspace_write.network_access").value_or(false), true);
    // The model list stood inside the provider and went with it, so only a sandbox array is left
    // to compare.
    if (!provider) {
      EXPECT_EQ(strings_at(rest, c.array_path), *c.array);
    }
    // In the inline forms another provider shares the same braces and must outlive its neighbour.
    if (c.before.find("other = ") != std::string::npos) {
      EXPECT_EQ(rest.at_path("model_providers.other.name").value_or(std::string()), "o");
    }
    if (c.before.find("[profiles.fast]") != std::string::npos) {
      EXPECT_EQ(rest.at_path("profiles.fast.model").value_or(std::string()), "fast");
    }
    expect_comments(cleared, c.comments_cleared);
  }
}

// What clearing leaves where the provider stood: the file reads on as if it had never been there.
TEST(TomlTables, ClearingTakesTheProviderOutWhole) {
  struct Clear {
    const char* name;
    std::string before;
    std::string after;
  };
  // Removal covers the table, its sub-tables and arrays of tables, and its dotted keys, while
  // blank lines are reduced to those that separate what remains. A comment directly above the next
  // header belongs to that header and stays. A comment on a member's own line goes with the
  // member, but one behind the enclosing inline table stays, even when only {} is left. Names are
  // compared whole, so kovrin2 is not taken for kovrin, and finding nothing counts as success.
  const Clear cases[] = {
      {"between tables", "a = 1\n\n[model_providers.kovrin]\nname = \"x\"\n\n[sandbox_workspace_write]\nb = 2\n",
       "a = 1\n\n[sandbox_workspace_write]\nb = 2\n"},
      {"the last table", "a = 1\n\n[model_providers.kovrin]\nname = \"x\"\n", "a = 1\n"},
      {"a header left empty, and sub-tables",
       "[model_providers.kovrin]\n\n[model_providers.kovrin.http_headers]\nX = "
       "\"y\"\n\n[model_providers.kovrin.query_params]\n"
       "v = \"1\"\n# the tools\n[tools]\nweb = true\n",
       "# the tools\n[tools]\nweb = true\n"},
      {"an array of tables below it", "[[model_providers.kovrin.items]]\nk = 1\n[x]\n", "[x]\n"},
      {"dotted keys of [model_providers]",
       "[model_providers]\nkovrin.name = \"x\"\nother.name = \"o\"\nkovrin.q.v = 1\n",
       "[model_providers]\nother.name = \"o\"\n"},
      {"a member of [model_providers]",
       "[model_providers]\nkovrin = { name = \"x\" } # mine\nother = { name = \"o\" }\n",
       "[model_providers]\nother = { name = \"o\" }\n"},
      {"the only member of an inline table", "model_providers = { kovrin = { name = \"x\" } } # mine\n",
       "model_providers = {} # mine\n"},
      {"the first member, over several lines",
       "model_providers = { kovrin = { models = [\n  \"a\", # a\n] }, o = {} }\n", "model_providers = { o = {} }\n"},
      {"the last member", "model_providers = { o = {}, kovrin.name = \"x\" }\n", "model_providers = { o = {} }\n"},
      {"another provider's table stays", "[model_providers.kovrin2]\nname = \"k2\"\n",
       "[model_providers.kovrin2]\nname = \"k2\"\n"},
  };
  for (const auto& c : cases) {
    commands::TomlDocument document = document_of(commands::split_lines(c.before));
    ASSERT_TRUE(document.remove(kProvider)) << c.name;
    EXPECT_EQ(text_of(document.lines()), c.after) << c.name;
  }
}

// An inline table that cannot be read is refused, naming it, before anything changes: never a
// second header beside it.
TEST(TomlTables, AnUnreadableInlineTableIsRefusedByName) {
  // The inner brace is closed by a bracket, which stands at column 43. The document itself is
  // still accepted; the fault matters once an edit has to go into this table.
  const Lines before = commands::split_lines("model_providers = { kovrin = { name = \"x\" ]\nother = 1\n");
  commands::TomlDocument document = document_of(before);
  auto set = document.set(kProvider, "name", "\"kovrin\"");
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error(), "无法在原处修改内联表 model_providers，文件未改动: unreadable value at line 1, column 43");
  EXPECT_EQ(document.lines(), before);
  // Removing meets the same obstacle and must give the same message, again with the lines
  // untouched.
  auto removed = document.remove(kProvider);
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error(), set.error());
  EXPECT_EQ(document.lines(), before);
}

}  // namespace

namespace {

// Works in memory, unlike the file-based tests: text in, one document edited by the callback, text
// out.
std::string edited(const std::string& before, const auto& edit) {
  commands::TomlDocument document = document_of(commands::split_lines(before));
  edit(document);
  return text_of(document.lines());
}

// One key set in each form a table takes; what the key and comments around it keep.
TEST(TomlDocument, SetInEachForm) {
  struct Case {
    const char* name;
    std::string before;
    commands::TomlPath table;
    std::string after;  // after setting k = 2
  };
  // Under a header the line is written afresh as "k = 2", which drops its indentation, while the
  // blanks before its comment stay. A dotted key keeps its spelling, such as "t . k", and a new
  // one copies the indentation of the table's last line. A table missing from an inline parent
  // becomes a member of it, because TOML does not let a header extend an inline table.
  const Case cases[] = {
      {"root: replaced, its comment kept", "k = \"a\" # mine\n[x]\n", {}, "k = 2 # mine\n[x]\n"},
      {"root: missing, at the end of the root", "a = 1\n\n[x]\n", {}, "a = 1\nk = 2\n\n[x]\n"},
      {"root: a line of a string is none of its keys",
       "s = \"\"\"\nk = 0\n\"\"\"\n",
       {},
       "s = \"\"\"\nk = 0\n\"\"\"\nk = 2\n"},
      {"header: written afresh, the comment after the value kept", "[t]\n  k=1   # c\n", {"t"}, "[t]\nk = 2   # c\n"},
      {"header: a value over lines replaced whole, its comment kept",
       "[t]\nk = [\n  1,\n] # c\nj = 0\n",
       {"t"},
       "[t]\nk = 2 # c\nj = 0\n"},
      {"header: missing, ahead of the blank lines before the next header",
       "[t]\na = 1\n\n[u]\n",
       {"t"},
       "[t]\na = 1\nk = 2\n\n[u]\n"},
      {"dotted: the key as written, its comment kept",
       "t.a = 1 # c\nt . k = 0 # old\n",
       {"t"},
       "t.a = 1 # c\nt . k = 2 # old\n"},
      {"dotted: missing, after the table's last, indented as it",
       "[p]\n  t.a = 1\nz = 0\n",
       {"p", "t"},
       "[p]\n  t.a = 1\n  t.k = 2\nz = 0\n"},
      {"inline: the member's value only", "t = { a = 1, k = 0 } # c\n", {"t"}, "t = { a = 1, k = 2 } # c\n"},
      {"inline: a missing member at the end", "t = { a = 1 }\n", {"t"}, "t = { a = 1, k = 2 }\n"},
      {"inline: a missing table as a member on one line",
       "p = { o = {} }\n",
       {"p", "t"},
       "p = { o = {}, t = { k = 2 } }\n"},
      {"inline over lines: the array's lines and comments stay",
       "t = { a = [\n  1, # one\n], k = 0 }\n",
       {"t"},
       "t = { a = [\n  1, # one\n], k = 2 }\n"},
      {"missing table: at the end of the file", "[a]\nx = 0\n", {"c"}, "[a]\nx = 0\n\n[c]\nk = 2\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edited(c.before, [&](commands::TomlDocument& d) { EXPECT_TRUE(d.set(c.table, "k", "2")); }), c.after)
        << c.name;
  }
  // A new table goes right after the one the document last changed under its header.
  EXPECT_EQ(edited("[a]\nx = 0\n[b]\ny = 1\n",
                   [](commands::TomlDocument& d) {
                     // This edit marks [a] as the place of the last change, so [c] follows it.
                     // Without it [c] would go to the end of the file, after [b].
                     EXPECT_TRUE(d.set({"a"}, "x", "1"));
                     EXPECT_TRUE(d.set({"c"}, "k", "2"));
                   }),
            "[a]\nx = 1\n\n[c]\nk = 2\n\n[b]\ny = 1\n");
}

TEST(TomlDocument, RemoveInEachForm) {
  struct Case {
    const char* name;
    std::string before;
    commands::TomlPath path;
    std::string after;
  };
  // On one line the comma before a removed last member goes too. Over several lines the whole line
  // goes with its comment, and the comma of the member above stays. Where the path leads nowhere,
  // the removal succeeds and the text is unchanged.
  const Case cases[] = {
      {"a root key with its value's lines", "k = '''\n[t]\n'''\na = 1\n", {"k"}, "a = 1\n"},
      {"a key under its header", "[t]\nk = 1 # c\na = 2\n", {"t", "k"}, "[t]\na = 2\n"},
      {"a dotted key", "t.k = 1\nt.a = 2\n", {"t", "k"}, "t.a = 2\n"},
      {"a member of an inline table", "t = { a = 1, k = 2 }\n", {"t", "k"}, "t = { a = 1 }\n"},
      // Over several lines, a member goes with its own line: the other members' comments stay theirs.
      {"the last member of a table over lines",
       "t = {\n  a = 1, # the a\n  k = 2, # the k\n}\n",
       {"t", "k"},
       "t = {\n  a = 1, # the a\n}\n"},
      {"the first member of a table over lines",
       "t = {\n  k = 2, # the k\n  a = 1 # the a\n}\n",
       {"t", "k"},
       "t = {\n  a = 1 # the a\n}\n"},
      {"nothing there", "a = 1\n", {"t", "k"}, "a = 1\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edited(c.before, [&](commands::TomlDocument& d) { EXPECT_TRUE(d.remove(c.path)); }), c.after) << c.name;
  }
}

TEST(TomlDocument, ValueInEachForm) {
  struct Case {
    const char* name;
    std::string text;
    commands::TomlPath table;
    std::optional<std::string> value;  // of k
  };
  const Case cases[] = {
      {"root, before a comment", "k = \"v\" # c\n", {}, "v"},
      {"root ends at the first header", "[t]\nk = \"v\"\n", {}, std::nullopt},
      {"header", "[t]\nk = 'v'\n", {"t"}, "v"},
      {"dotted", "[p]\nt.k = \"v\"\n", {"p", "t"}, "v"},
      {"inline, escapes decoded", "t = { k = \"v\\u0041\" }\n", {"t"}, "vA"},
      {"inline over lines", "p = { t = { k = \"v\", a = [\n1,\n] } }\n", {"p", "t"}, "v"},
      {"a line of a string", "s = '''\nk = \"v\"\n'''\n", {}, std::nullopt},
      {"an array of tables is no table", "[[t]]\nk = \"v\"\n", {"t"}, std::nullopt},
      {"empty", "k = \"\"\n", {}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(document_of(commands::split_lines(c.text)).value(c.table, "k"), c.value) << c.name;
}

// Files the document must read as toml++ does: every string it reads back is toml++'s, and
// every key it sets changes toml++'s view of the file at that key alone.
TEST(TomlDocument, AgreesWithTomlPlusPlus) {
  // The files mix headers, dotted keys, inline tables, arrays of tables and multi-line strings, so
  // the paths below meet tables that exist, that are missing, that exist only through a sub-table,
  // and names held by another kind of value.
  const std::string files[] = {
      "a = 1\n[t]\nk = \"old\" # c\nx = [1,\n 2]\n[u]\nk = \"u\"\n",
      "t.k = \"old\"\nt.x = { y = \"1\" }\n",
      "t = { k = \"old\", x = [\n  1, # one\n  2,\n] }\n",
      "[p]\nt = { x = 1 }\n[q]\nk = 1\n",
      "s = \"\"\"\n[t]\nk = \"in a string\"\n\"\"\"\n",
      "[[arr]]\nk = \"a\"\n[t.sub]\nz = 1\n",
      "",
      "a = \"x\" # c\n\n[t]  # the t\n\"k\" = 'old'\n",
      "p.t.k = \"old\"\n[q]\nr = 1\n",
  };
  // With nine files, seven tables and three keys this makes 189 combinations, each on a fresh
  // document.
  const commands::TomlPath tables[] = {{}, {"t"}, {"u"}, {"p", "t"}, {"t", "x"}, {"t", "deep"}, {"q"}};
  const std::string keys[] = {"k", "a", "new"};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const toml::table before = toml::parse(file);
    for (const commands::TomlPath& table : tables) {
      for (const std::string& key : keys) {
        commands::TomlPath path = table;
        path.push_back(key);
        SCOPED_TRACE(commands::dotted_key_text(path));
        const toml::node* node = &before;
        // Walks down with toml++; the node becomes null at the first name that is missing or that
        // would have to be looked up in something other than a table.
        for (const std::string& part : path) node = node && node->is_table() ? node->as_table()->get(part) : nullptr;
        // A new document for every key keeps earlier edits, and the place of the last change, out
        // of this one.
        commands::TomlDocument document = document_of(commands::split_lines(file));
        if (!node) {
          EXPECT_EQ(document.value(table, key), std::nullopt);
        } else if (node->is_string()) {
          EXPECT_EQ(document.value(table, key), node->value<std::string>());
        }

        // The edit reports success even where the path runs through a value that is no table; the
        // clash shows up when the result is parsed below.
        ASSERT_TRUE(document.set(table, key, "\"set\""));
        toml::table expected = before;
        toml::table* inner = &expected;
        for (const std::string& part : table) {
          if (!inner) break;
          // Emplace adds an empty table only if the name is free and otherwise returns what is
          // there. An array such as t.x = [1, 2] is then no table, and inner becomes null.
          inner = inner->emplace<toml::table>(part).first->second.as_table();
        }
        const std::string text = text_of(document.lines());
        toml::table after;
        try {
          after = toml::parse(text);
        } catch (const toml::parse_error& error) {
          // A name already taken by a value other than a table: the check before writing refuses.
          EXPECT_FALSE(inner) << error.description() << "\n" << text;
          // Goes on to the next key, as there is no parsed result to compare.
          continue;
        }
        // The reverse of the check above: where the path was blocked, the text must not parse.
        ASSERT_TRUE(inner) << text;
        inner->insert_or_assign(key, "set");
        // Compares the whole tree, so an edit that disturbed any other value would fail. Comments
        // and layout are not part of this comparison.
        EXPECT_EQ(after, expected) << text;
      }
    }
  }
}

TEST(TomlDocument, NestingPastTheLimitIsRefusedWithNothingChanged) {
  std::string deep = "a = 1\nmodel_providers = ";
  for (int i = 0; i < 100000; ++i) deep += "{ x = ";
  deep += "1";
  for (int i = 0; i < 100000; ++i) deep += " }";
  // On a stack as small as a Windows thread's.
  std::optional<std::expected<commands::TomlDocument, std::string>> document;
  // 1 << 20 bytes is a stack of 1 MiB. Recursion through 100000 levels would overflow it, so the
  // depth has to be checked while descending, not afterwards.
  ASSERT_TRUE(platform::run_on_stack_thread(
      1 << 20, [&] { document = commands::TomlDocument::from_lines(commands::split_lines(deep + "\n")); }));
  // The star unwraps the optional so that the result itself is tested; without it the check would
  // ask whether the lambda had stored anything.
  ASSERT_FALSE(*document);
  EXPECT_EQ(document->error(),
            "修改后的 TOML 无法解析，文件未改动: values nested deeper than 128 levels (line 2, column 787)");
}

}  // namespace
