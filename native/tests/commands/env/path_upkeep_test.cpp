// The process PATH refresh and the user Path upkeep, run in the test harness program with the
// registry stand-in's store in a temporary folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/ascii_case.hpp"
#include "commands/env/harness_answers.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr const char* kUserKey = "HKEY_CURRENT_USER\\Environment";
constexpr const char* kMachineKey =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

Json reg_value(const std::string& type, const std::string& data) { return Json{{"type", type}, {"data", data}}; }

class PathUpkeep : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path bin = dir / "bin";
  fs::path store = dir / "registry.json";
  platform::Environment env = test::sandbox_env(dir.path(), bin.string());

  void SetUp() override { fs::create_directories(bin); }

  void plant_registry(const Json& keys) { test::write_file(store, keys.dump(2)); }

  Json stored() { return Json::parse(test::read_file(store)); }

  std::vector<Json> answers(const std::string& script) {
    return test::ok_answers(test::run((test::bin_dir() / "test-env-invoke").string(), {"-"}, env, script));
  }

  Json add_scripts() {
    auto all = answers("test_add_python_scripts_to_user_path {\"message\":\"uv installed\"}\n");
    return all.empty() ? Json() : all.front();
  }

  std::string scripts_dir(const std::string& python) const {
    return (dir / "home" / ".config" / "Python" / python / "Scripts").string();
  }
};

TEST_F(PathUpkeep, RefreshAppendsRegistryEntriesOnceAndKeepsThemIntact) {
  // A long user Path (stored as "PATH", REG_SZ) with unexpanded, quoted and non-ASCII entries.
  std::string long_entry = "C:\\tools\\";
  while (long_entry.size() < 3000) long_entry += "deep\\";
  const std::string user_data = "\"C:\\Tools;x\";%USERPROFILE%\\bin;C:\\用户\\工具;" + long_entry + ";" +
                                base::ascii_upper(bin.string()) + ";\"/opt/semi;colon\"";
  plant_registry({{kMachineKey, {{"Path", reg_value("REG_EXPAND_SZ", "%SystemRoot%\\system32;/opt/m;;")}}},
                  {kUserKey, {{"PATH", reg_value("REG_SZ", user_data)}}}});

  // Entries holding the process separator keep their quotes; the empty entry comes in once; an
  // entry already present in another ASCII case is not added.
  const std::string expected =
      bin.string() + ":%SystemRoot%\\system32:/opt/m::\"C:\\Tools;x\":%USERPROFILE%\\bin:\"C:\\用户\\工具\":\"" +
      long_entry + "\":/opt/semi;colon";
  auto refreshed = answers("test_refresh_process_path\ntest_refresh_process_path\n");
  ASSERT_EQ(refreshed.size(), 2u);
  EXPECT_EQ(refreshed[0], expected);
  EXPECT_EQ(refreshed[1], expected) << "a second refresh adds nothing";
}

TEST_F(PathUpkeep, RefreshPassesOverKeysWithoutAValue) {
  const std::string before = bin.string();
  EXPECT_EQ(answers("test_refresh_process_path\n"), std::vector<Json>{before});
  plant_registry({{kUserKey, {{"Path", reg_value("REG_EXPAND_SZ", "/opt/u")}}}});
  EXPECT_EQ(answers("test_refresh_process_path\n"), std::vector<Json>{before + ":/opt/u"});
  // An unreadable store makes reg fail for both keys: nothing is added, nothing breaks.
  test::write_file(store, "{not json");
  EXPECT_EQ(answers("test_refresh_process_path\n"), std::vector<Json>{before});
}

TEST_F(PathUpkeep, AddsTheScriptsFolderToTheUserPath) {
  const std::string folder = scripts_dir("Python313");
  const std::string line = "uv installed\nAdded Python user Scripts to PATH: " + folder;
  std::string long_entry(3000, 'p');
  const std::string old_data = "%USERPROFILE%\\bin;\"C:\\semi;colon\";C:\\用户;" + long_entry + ";";
  struct Case {
    std::string title;
    Json registry;  // the user key's values before
    Json after;     // the user key's values after
  };
  const Case cases[] = {
      {"no user Path: created with the folder alone", Json::object(), {{"Path", reg_value("REG_EXPAND_SZ", folder)}}},
      {"extended, never replaced; the name's spelling stays and the type becomes REG_EXPAND_SZ",
       {{"PATH", reg_value("REG_SZ", old_data)}, {"Other", reg_value("REG_SZ", "x")}},
       {{"PATH", reg_value("REG_EXPAND_SZ", old_data + ";" + folder)}, {"Other", reg_value("REG_SZ", "x")}}},
      {"already there in another letter case: nothing written",
       {{"Path", reg_value("REG_SZ", "C:\\a;" + base::ascii_upper(folder))}},
       {{"Path", reg_value("REG_SZ", "C:\\a;" + base::ascii_upper(folder))}}},
  };
  for (const auto& c : cases) {
    plant_registry({{kUserKey, c.registry}});
    const Json answer = add_scripts();
    EXPECT_EQ(answer["answer"], line) << c.title;
    EXPECT_EQ(answer["processPath"], bin.string() + ":" + folder) << c.title;
    EXPECT_EQ(stored()[kUserKey].dump(), c.after.dump()) << c.title;
  }
}

TEST_F(PathUpkeep, TheFolderFollowsThePythonVersion) {
  struct Case {
    std::string python_output;
    std::string folder;
  };
  const Case cases[] = {
      {"Python 3.12.4", "Python312"},
      {"v3.9", "Python39"},
      {"Python\u00A03.11.2", "Python311"},  // words part at any Unicode white space
      {"Python", "Python313"},              // no word with a "."
  };
  for (const auto& c : cases) {
    test::write_script(bin / "python", "echo '" + c.python_output + "'\n");
    EXPECT_EQ(add_scripts()["answer"], "uv installed\nAdded Python user Scripts to PATH: " + scripts_dir(c.folder))
        << c.python_output;
  }
}

TEST_F(PathUpkeep, NeverWritesTheUserPathAfterAFailedRead) {
  const std::string folder = scripts_dir("Python313");
  const std::string real_reg = test::standin("reg").string();
  struct Case {
    std::string title;
    std::string store_text;
    std::string fake_reg;  // a fake "reg" first on PATH, or none
    std::string error;
  };
  const Case cases[] = {
      {"the store cannot be read", "{not json", "",
       "Failed to read user PATH: registry store is not valid JSON: " + store.string() + " (os error 5)"},
      {"reg fails although the value exists", Json{{kUserKey, {{"Path", reg_value("REG_SZ", "C:\\keep")}}}}.dump(),
       "echo 'ERROR: Access is denied.' >&2; exit 1\n", "Failed to read user PATH: ERROR: Access is denied."},
      {"reg lists no value it can read", Json{{kUserKey, {{"Path", reg_value("REG_SZ", "C:\\keep")}}}}.dump(),
       "echo '    Path    REG_BINARY    00'\n", "Failed to read user PATH: reg listed no Path value"},
      {"reg cannot be started", Json{{kUserKey, {{"Path", reg_value("REG_SZ", "C:\\keep")}}}}.dump(),
       "#!/nonexistent/shell\n", "Failed to read user PATH: No such file or directory (os error 2)"},
      {"the write fails", Json{{kUserKey, {{"Path", reg_value("REG_SZ", "C:\\keep")}}}}.dump(),
       "[ \"$1\" = add ] && exit 5\nexec '" + real_reg + "' \"$@\"\n", "Failed to update user PATH (exit code 5)"},
  };
  for (const auto& c : cases) {
    test::write_file(store, c.store_text);
    fs::remove(bin / "reg");
    if (!c.fake_reg.empty()) test::write_script(bin / "reg", c.fake_reg);
    const Json answer = add_scripts();
    EXPECT_EQ(answer["error"], c.error) << c.title;
    // The process PATH is extended all the same; the registry is untouched.
    EXPECT_EQ(answer["processPath"], bin.string() + ":" + folder) << c.title;
    EXPECT_EQ(test::read_file(store), c.store_text) << c.title;
  }
}

TEST_F(PathUpkeep, NeedsInstall) {
  const fs::path marker = dir / "npm-ran";
  test::write_script(bin / "npm", "touch '" + marker.string() + "'\n");
  test::write_script(bin / "pnpm", "echo 9.1.0\n");
  test::write_script(bin / "git", "echo git version 2.40.0\n");  // no Bash anywhere
  struct Case {
    std::string id;
    std::string node;  // the fake node's body, or none
    bool needed;
  };
  const Case cases[] = {
      {"node", "echo v21.7.3", true},
      {"node", "echo v22", true},
      {"node", "echo v22.0.0", false},
      {"node", "echo v23.0.0; exit 1", true},  // a failing node gives no version
      {"node", "", true},
      {"pnpm", "", false},
      {"codex", "", true},
      {"git", "", true},
      {"npm", "", true},
      {"pip", "", true},
      {"git_bash", "", true},
      {"Node", "echo v22.0.0", true},
      {"unknown", "", true},
  };
  for (const auto& c : cases) {
    fs::remove(bin / "node");
    if (!c.node.empty()) test::write_script(bin / "node", c.node + "\n");
    EXPECT_EQ(answers("test_needs_install {\"id\":\"" + c.id + "\"}\n"), std::vector<Json>{c.needed})
        << c.id << " / " << c.node;
  }
  EXPECT_FALSE(fs::exists(marker)) << "npm is never probed";
}

}  // namespace
