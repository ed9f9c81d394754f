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
#include "config_files/toml_lines.hpp"
#include "config_files/toml_tables.hpp"

namespace {

using namespace mireval;
using Lines = std::vector<std::string>;

constexpr const char* kRelayV1 = "https://relay.example.com/v1";

// A long array (more than 120 columns on one line) of quoted names.
std::vector<std::string> names(const char* pattern, int count) {
  std::vector<std::string> list;
  for (int i = 1; i <= count; ++i) list.push_back(fmt::format(fmt::runtime(pattern), i));
  return list;
}
const std::vector<std::string> kModels = names("model-{}", 40);
const std::vector<std::string> kRoots = names("/home/user/projects/a-rather-long-project-folder-{}", 6);

std::string quoted_one_line(const std::vector<std::string>& list) {
  return fmt::format("[\"{}\"]", fmt::join(list, "\", \""));
}
// The array over several lines, a comment after its first element.
std::string spanning(const std::vector<std::string>& list) {
  std::string text = "[\n";
  for (std::size_t i = 0; i < list.size(); ++i) text += "  \"" + list[i] + "\"," + (i == 0 ? " # the first\n" : "\n");
  return text + "]";
}

struct Case {
  const char* name;
  std::string before;
  const char* table;       // the table the user wrote in this form
  int headers;             // its "[...]" header lines after apply: 1 for the header form, else 0
  const char* array_path;  // where the user's long array is, and what it holds
  const std::vector<std::string>* array;
  std::vector<std::string> comments_cleared;  // what clear keeps (apply keeps every comment)
};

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

Lines apply(Lines lines) {
  config::set_codex_root_keys(lines, "m");
  EXPECT_TRUE(config::set_codex_provider(lines));
  EXPECT_TRUE(config::ensure_sandbox_network_access(lines));
  return lines;
}

Lines clear(Lines lines) {
  EXPECT_TRUE(config::remove_codex_relay_keys(lines));
  return lines;
}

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

std::vector<std::string> strings_at(const toml::table& document, const char* path) {
  std::vector<std::string> list;
  if (const toml::array* array = document.at_path(path).as_array()) {
    for (const auto& item : *array) list.push_back(item.value_or(std::string("?")));
  }
  return list;
}

int headers_of(const Lines& lines, std::string_view table) {
  int count = 0;
  for (const auto& kind : commands::classify_toml_lines(lines)) count += kind.is_table(table) ? 1 : 0;
  return count;
}

// The comments of the fixture: each line's text from its " #" (or its start) on.
std::vector<std::string> comments_of(const Lines& lines) {
  std::vector<std::string> comments;
  for (const std::string& line : lines) {
    const std::size_t at = line.starts_with('#') ? 0 : line.find(" # ");
    if (at != std::string::npos) comments.push_back(line.substr(at == 0 ? 0 : at + 1));
  }
  return comments;
}

void expect_comments(const Lines& lines, const std::vector<std::string>& comments) {
  const std::string text = text_of(lines);
  for (const std::string& comment : comments) EXPECT_NE(text.find(comment), std::string::npos) << "lost: " << comment;
}

TEST(TomlTables, ApplyApplyAgainAndClearKeepEachTableOnceInItsForm) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Lines before = commands::split_lines(c.before);
    const bool provider = std::string_view(c.table) == "model_providers.kovrin";

    const Lines applied = apply(before);
    const toml::table document = parsed(applied);
    EXPECT_EQ(document.at_path("model_provider").value_or(std::string()), "kovrin");
    EXPECT_EQ(document.at_path("model_providers.kovrin.name").value_or(std::string()), "kovrin");
    EXPECT_EQ(document.at_path("model_providers.kovrin.env_key").value_or(std::string()), "OPENAI_KOVRIN_API_KEY");
    EXPECT_EQ(document.at_path("sandbox_workspace_write.network_access").value_or(false), true);
    EXPECT_EQ(commands::read_table_value(applied, "model_providers.kovrin", "base_url"), kRelayV1);
    EXPECT_EQ(strings_at(document, c.array_path), *c.array);
    EXPECT_EQ(headers_of(applied, c.table), c.headers) << text_of(applied);
    EXPECT_EQ(headers_of(applied, provider ? "sandbox_workspace_write" : "model_providers.kovrin"), 1);
    expect_comments(applied, comments_of(before));

    EXPECT_EQ(text_of(apply(applied)), text_of(applied)) << "a second apply changes nothing";

    const Lines cleared = clear(applied);
    const toml::table rest = parsed(cleared);
    EXPECT_FALSE(rest.at_path("model_providers.kovrin")) << text_of(cleared);
    EXPECT_FALSE(rest.at_path("model_provider"));
    EXPECT_EQ(commands::read_table_value(cleared, "model_providers.kovrin", "base_url"), std::nullopt);
    EXPECT_EQ(rest.at_path("sandbox_workspace_write.network_access").value_or(false), true);
    if (!provider) {
      EXPECT_EQ(strings_at(rest, c.array_path), *c.array);
    }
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
    Lines lines = commands::split_lines(c.before);
    ASSERT_TRUE(commands::remove_table(lines, "model_providers.kovrin")) << c.name;
    EXPECT_EQ(text_of(lines), c.after) << c.name;
  }
}

// An inline table that cannot be read is refused, naming it, before anything changes: never a
// second header beside it.
TEST(TomlTables, AnUnreadableInlineTableIsRefusedByName) {
  const Lines before = commands::split_lines("model_providers = { kovrin = { name = \"x\" ]\nother = 1\n");
  Lines lines = before;
  auto set = commands::set_table_key(lines, "model_providers.kovrin", "name", "\"kovrin\"");
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error(), "无法在原处修改内联表 model_providers，文件未改动: unreadable value at line 1, column 43");
  EXPECT_EQ(lines, before);
  auto removed = commands::remove_table(lines, "model_providers.kovrin");
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error(), set.error());
  EXPECT_EQ(lines, before);
}

}  // namespace
