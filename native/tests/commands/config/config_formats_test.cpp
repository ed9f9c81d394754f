// Configuration files as users write them: whatever TOML or INI the file holds, the relay and
// mirror settings leave a file that its program can read, with the user's own settings kept.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/config/config_sandbox.hpp"
#include "commands/config/parsed_config.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* kApply = R"({"agent":"codex","apiKey":"sk-1","model":"m-2"})";
constexpr const char* kClear = R"({"agent":"codex"})";

struct Check {
  std::string pointer;  // where, in the file as Codex reads it
  Json value;           // null: not there
};

Json at(const Json& document, const std::string& pointer) {
  const Json::json_pointer where(pointer);
  return document.contains(where) ? document[where] : Json();
}

// "PREFIX1", "PREFIX2", ... on one line.
std::string long_array(const std::string& prefix, int count) {
  std::string items;
  for (int i = 1; i <= count; ++i) items += (i > 1 ? ", \"" : "\"") + prefix + std::to_string(i) + "\"";
  return items;
}

TEST(ConfigFormats, ApplyAndClearKeepTheFileReadable) {
  struct Case {
    const char* name;
    std::string before;
    std::vector<Check> kept;  // the user's settings, after apply and after clear
  };
  const Case cases[] = {
      {"a header with a comment",
       "model = \"old\"\n\n[profiles.fast] # quick\nmodel = \"fast\"\n",
       {{"/profiles/fast/model", "fast"}}},
      {"an array of tables",
       "[[mcp]]\nmodel = \"inner\"\nname = \"a\"\n[[mcp]]\nname = \"b\"\n",
       {{"/mcp/0/model", "inner"}, {"/mcp/1/name", "b"}}},
      {"a quoted table name",
       "[model_providers.\"kovrin\"]\nname = \"old\"\nextra = 1\n",
       {{"/model_providers/kovrin/extra", 1}}},
      {"a quoted key", "\"model\" = \"old\"\n'sandbox_mode' = \"read-only\"\ntheme = \"dark\"\n", {{"/theme", "dark"}}},
      {"a multi-line string holding lines like a header and a key",
       "notes = \"\"\"\n[model_providers.kovrin]\nmodel = \"x\"\n\"\"\"\nlit = '''\n[sandbox_workspace_write]\n'''\n",
       {{"/notes", "[model_providers.kovrin]\nmodel = \"x\"\n"}, {"/lit", "[sandbox_workspace_write]\n"}}},
      {"a multi-line array",
       "tags = [\n  \"a\",\n  [\"b\"]\n]\n[x]\nmodel = \"x\"\n",
       {{"/tags/0", "a"}, {"/x/model", "x"}}},
      {"a root model over several lines", "model = \"\"\"\nold\n\"\"\"\ntheme = \"dark\"\n", {{"/theme", "dark"}}},
      // The provider and the sandbox table go where the file already defines them.
      {"the provider as dotted keys of [model_providers]",
       "[model_providers]\nkovrin.name = \"mine\"\nother.name = \"o\"\n\n[tools]\nweb = true\n",
       {{"/model_providers/other/name", "o"}, {"/tools/web", true}}},
      {"the provider as dotted keys of the root",
       "model_providers.kovrin.name = \"mine\"\nmodel_providers.kovrin.extra = 1\n",
       {{"/model_providers/kovrin/extra", 1}}},
      {"the providers as an inline table",
       "model_providers = { kovrin = { name = \"mine\", extra = 1 }, other = { name = \"o\" } } # mine\n",
       {{"/model_providers/kovrin/extra", 1}, {"/model_providers/other/name", "o"}}},
      {"the provider as an inline table of [model_providers]", "[model_providers]\nkovrin = { name = \"mine\" }\n", {}},
      {"an inline table without the provider",
       "model_providers = { other = { name = \"o\" } }\n",
       {{"/model_providers/other/name", "o"}}},
      {"the sandbox as an inline table",
       "sandbox_workspace_write = { writable_roots = [\"/w\"] }\n",
       {{"/sandbox_workspace_write/writable_roots/0", "/w"}}},
      {"the sandbox as a dotted key", "sandbox_workspace_write.network_access = false\n", {}},
      // Arrays longer than a line: the inline tables stay one table each, edited where they are.
      {"the sandbox inline with six long paths",
       "sandbox_workspace_write = { writable_roots = [" + long_array("/home/user/projects/a-long-project-name-", 6) +
           "] }\n",
       {{"/sandbox_workspace_write/writable_roots/5", "/home/user/projects/a-long-project-name-6"}}},
      {"the provider inline with forty models",
       "model_providers = { kovrin = { name = \"mine\", models = [" + long_array("model-", 40) + "] } }\n",
       {{"/model_providers/kovrin/models/39", "model-40"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ConfigSandbox box;
    const fs::path config = box.home() / ".codex" / "config.toml";
    test::write_file(config, c.before);

    ASSERT_EQ(box.error_of("apply_agent_config", kApply), "");
    auto applied = test::parsed_config("toml", config);
    ASSERT_TRUE(applied) << applied.error() << test::read_file(config);
    EXPECT_EQ(at(*applied, "/model"), "m-2");
    EXPECT_EQ(at(*applied, "/model_provider"), "kovrin");
    EXPECT_EQ(at(*applied, "/model_providers/kovrin/name"), "kovrin");
    EXPECT_EQ(at(*applied, "/sandbox_workspace_write/network_access"), true);
    for (const auto& check : c.kept) EXPECT_EQ(at(*applied, check.pointer), check.value) << check.pointer;
    const Json codex = Json::parse(box.call("get_agent_configs").substr(3))["codex"];
    EXPECT_EQ(codex, (Json{{"api_key", "sk-1"}, {"base_url", "https://relay.example.com/v1"}, {"model", "m-2"}}));
    const std::string applied_text = test::read_file(config);
    ASSERT_EQ(box.error_of("apply_agent_config", kApply), "");
    EXPECT_EQ(test::read_file(config), applied_text) << "a second apply writes the same file";

    ASSERT_EQ(box.error_of("clear_agent_config", kClear), "");
    auto cleared = test::parsed_config("toml", config);
    ASSERT_TRUE(cleared) << cleared.error() << test::read_file(config);
    EXPECT_EQ(at(*cleared, "/model"), Json());
    // The provider goes whole, the user's own keys in it too: Codex refuses one without a name.
    EXPECT_EQ(at(*cleared, "/model_providers/kovrin"), Json());
    for (const auto& check : c.kept) {
      if (check.pointer.starts_with("/model_providers/kovrin/")) continue;
      EXPECT_EQ(at(*cleared, check.pointer), check.value) << check.pointer;
    }
  }
}

// Where the provider cannot be placed (its name already holds something that is no table), the
// answer is the error, and nothing at all has changed: no file, no user variable.
TEST(ConfigFormats, AnEditThatWouldBreakTheFileChangesNothing) {
  const std::string gbk_comment = "# \xD6\xD0\xCE\xC4\n";  // "中文" in GBK
  const std::string cases[] = {
      "[model_providers]\nkovrin = \"mine\"\n",
      "model_providers = \"mine\"\n",
      "model_providers.kovrin = 5\n",
      // A comment in another encoding leaves the file TOML, and checked.
      gbk_comment + "[model_providers]\nkovrin = \"mine\"\n",
  };
  for (const std::string& before : cases) {
    SCOPED_TRACE(before);
    test::ConfigSandbox box;
    const fs::path config = box.home() / ".codex" / "config.toml";
    test::write_file(config, before);
    test::write_file(box.home() / ".codex" / ".env", "OPENAI_KOVRIN_API_KEY = old\n");
    box.set_user_variable("OPENAI_KOVRIN_API_KEY", "old");
    const auto untouched = box.snapshot();
    const std::string error = box.error_of("apply_agent_config", kApply);
    EXPECT_TRUE(error.starts_with("修改后的 TOML 无法解析，文件未改动: ")) << error;
    EXPECT_EQ(box.snapshot(), untouched);
  }

  // A file that was no TOML to begin with is edited as before.
  test::ConfigSandbox box;
  const fs::path config = box.home() / ".codex" / "config.toml";
  test::write_file(config, "model = \n[model_providers.kovrin]\n");
  EXPECT_EQ(box.error_of("apply_agent_config", kApply), "");
}

// pip reads pip.ini with configparser: a second [global] would make it refuse the whole file.
TEST(ConfigFormats, PipReadsTheMirrorAfterACommentedGlobalHeader) {
  for (const std::string header : {"[global] ; mine", "[global] # mine"}) {
    test::ConfigSandbox box;
    const fs::path ini = box.home() / ".config" / "pip" / "pip.ini";
    test::write_file(ini, header + "\ntimeout = 5\n");
    ASSERT_EQ(box.error_of("set_mirror", R"({"tool":"pip","url":"https://p"})"), "");
    auto read = test::parsed_config("ini", ini);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, (Json{{"global", {{"timeout", "5"}, {"index-url", "https://p"}}}})) << header;
  }
}

// pip reads exactly the new address: one index-url in [global], whatever spellings and
// further lines of the option the file held.
TEST(ConfigFormats, PipReadsExactlyTheNewAddress) {
  const std::string cases[] = {
      "[global]\nindex-url = https://a\nindex_url = https://b\n",
      "[global]\nINDEX-URL: https://a\ntimeout = 5\n[global2]\n",
      "[global]\nindex-url =\n    https://old\n\n    https://older\ntimeout = 5\n",
  };
  for (const std::string& before : cases) {
    SCOPED_TRACE(before);
    test::ConfigSandbox box;
    const fs::path ini = box.home() / ".config" / "pip" / "pip.ini";
    test::write_file(ini, before);
    ASSERT_EQ(box.error_of("set_mirror", R"({"tool":"pip","url":"https://new"})"), "");
    auto read = test::parsed_config("ini", ini);
    ASSERT_TRUE(read) << read.error() << test::read_file(ini);
    Json names = Json::array();
    for (const auto& [name, value] : (*read)["global"].items()) {
      if (name == "index-url" || name == "index_url") names.push_back(name);
    }
    EXPECT_EQ(names, Json::array({"index-url"}));
    EXPECT_EQ((*read)["global"]["index-url"], "https://new");
  }
}

}  // namespace
