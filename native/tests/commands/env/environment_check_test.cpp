// check_environment through the harness, with fake tools first on an otherwise empty PATH and
// the registry stand-in in a temporary folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/env/harness_answers.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

Json status(const std::string& name, bool installed, const Json& version, const Json& path) {
  return Json{{"name", name}, {"installed", installed}, {"version", version}, {"path", path}};
}

Json missing(const std::string& name) { return status(name, false, nullptr, nullptr); }

class EnvironmentCheck : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path bin = dir / "bin";
  platform::Environment env = test::sandbox_env(dir.path(), bin.string());

  void SetUp() override { fs::create_directories(bin); }

  void tool(const std::string& name, const std::string& body) { test::write_script(bin / name, body); }

  // The answers of the script's calls, as JSON, in the order they came.
  std::vector<Json> answers(const std::string& script) { return test::ok_answers(test::invoke_script(env, script)); }

  Json check() {
    auto all = answers("check_environment\n");
    return all.empty() ? Json() : all.front();
  }

  std::string home_config() const { return (dir / "home" / ".config").string(); }
};

TEST_F(EnvironmentCheck, ElevenStatusesInKeyOrder) {
  const fs::path git_cmd = dir / "Git" / "cmd";
  test::write_script(git_cmd / "git", "echo 'git version 2.54.0.windows.1'\n");
  test::write_file(dir / "Git" / "bin" / "bash.exe", "");
  env.set("PATH", git_cmd.string() + ":" + bin.string());
  tool("node", "printf '\\r\\n   \\n  v22.14.0  \\n'\n");
  tool("npm", "echo 10.9.2 >&2\n");
  tool("pnpm", "echo 9.0.0; exit 1\n");
  tool("python", "exit 1\n");
  tool("py",
       "case \"$*\" in\n"
       "  '-3 --version') echo 'Python 3.12.4' ;;\n"
       "  '-3 -m pip --version') echo 'pip 24.0 from C:\\py (python 3.12)' ;;\n"
       "  *) exit 2 ;;\n"
       "esac\n");
  const fs::path uv = fs::path(home_config()) / "Python" / "Python312" / "Scripts" / "uv.exe";
  test::write_script(uv, "echo 'uv 0.5.0'\n");
  tool("claude", "exit 0\n");
  tool("codex", "echo V0.5.0\n");

  const Json expected{
      {"git", status("git", true, "Git git version 2.54.0.windows.1; Bash available", (git_cmd / "git").string())},
      {"git_bash", status("git_bash", true, nullptr, (dir / "Git" / "bin" / "bash.exe").string())},
      {"node", status("node", true, "22.14.0", (bin / "node").string())},
      {"npm", status("npm", true, "10.9.2", (bin / "npm").string())},
      {"pnpm", status("pnpm", false, nullptr, (bin / "pnpm").string())},
      {"python", status("python", true, "Python 3.12.4", (bin / "py").string())},
      {"pip", status("pip", true, "pip 24.0 from C:\\py (python 3.12)", (bin / "py").string())},
      {"uv", status("uv", true, "uv 0.5.0", uv.string())},
      {"claude", status("claude", true, nullptr, (bin / "claude").string())},
      {"codex", status("codex", true, "V0.5.0", (bin / "codex").string())},
      {"opencode", missing("opencode")},
  };
  // Two checks at once answer independently, each complete.
  auto both = answers("check_environment\ncheck_environment\n");
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].dump(), expected.dump());
  EXPECT_EQ(both[1].dump(), expected.dump());
}

TEST_F(EnvironmentCheck, FailingCandidatesAndFallbacks) {
  struct Case {
    std::string title;
    std::vector<std::pair<std::string, std::string>> tools;
    bool uv_exe_fails;
    std::vector<std::pair<std::string, Json>> expected;
  };
  const std::string uv_exe = (fs::path(home_config()) / "Python" / "Python313" / "Scripts" / "uv.exe").string();
  const Case cases[] = {
      {"every python and pip candidate fails: no path kept",
       {{"python", "exit 1"}, {"py", "exit 1"}, {"python3", "exit 9"}, {"pip", "exit 1"}, {"pip3", "exit 1"}},
       false,
       {{"python", missing("python")}, {"pip", missing("pip")}}},
      {"the first candidate that works wins over a later one that works too",
       {{"python", "echo Python 3.13.1"}, {"python3", "echo Python 3.11.0"}, {"pip3", "echo pip 23.0"}},
       false,
       {{"python", status("python", true, "Python 3.13.1", (bin / "python").string())},
        {"pip", status("pip", true, "pip 23.0", (bin / "pip3").string())}}},
      {"a uv on PATH that fails gives way to a working uv.exe",
       {{"uv", "exit 1"}},
       false,
       {{"uv", status("uv", true, "0.4.0", uv_exe)}}},
      {"a failing uv.exe is not installed, with its path",
       {{"uv", "echo 0.1"}, {"git", "echo 'git version 2.40.0'"}},
       true,
       {{"uv", status("uv", true, "0.1", (bin / "uv").string())},
        {"git", status("git", false, "Git git version 2.40.0; Bash missing", (bin / "git").string())},
        {"git_bash", missing("git_bash")}}},
  };
  for (const auto& c : cases) {
    fs::remove_all(bin);
    fs::create_directories(bin);
    for (const auto& [name, body] : c.tools) tool(name, body + "\n");
    test::write_script(uv_exe, c.uv_exe_fails ? "exit 3\n" : "echo v0.4.0\n");
    const Json answer = check();
    for (const auto& [key, want] : c.expected) EXPECT_EQ(answer[key].dump(), want.dump()) << c.title << ": " << key;
  }
  // With no uv anywhere but a failing uv.exe, the fallback's failure stands.
  fs::remove_all(bin);
  fs::create_directories(bin);
  test::write_script(uv_exe, "exit 3\n");
  EXPECT_EQ(check()["uv"].dump(), status("uv", false, nullptr, uv_exe).dump());
}

TEST_F(EnvironmentCheck, NothingInstalledStartsNoChildAndFindsBashAtItsFixedPlace) {
  // A fake cmd first on PATH tells whether any probe ran a tool.
  const fs::path marker = dir / "cmd-ran";
  tool("cmd", "touch '" + marker.string() + "'\n");
  Json expected = Json::object();
  for (const char* key :
       {"git", "git_bash", "node", "npm", "pnpm", "python", "pip", "uv", "claude", "codex", "opencode"}) {
    expected[key] = missing(key);
  }
  expected["git"]["version"] = "Git missing; Bash missing";
  EXPECT_EQ(check().dump(), expected.dump());
  EXPECT_FALSE(fs::exists(marker));

  const fs::path drive = dir / "C";
  const fs::path bash = drive / "Program Files" / "Git" / "bin" / "bash.exe";
  test::write_file(bash, "");
  env.set("MIREVAL_SYSTEM_DRIVE", drive.string());
  expected["git"] = status("git", false, "Git missing; Bash available", bash.string());
  expected["git_bash"] = status("git_bash", true, nullptr, bash.string());
  EXPECT_EQ(check().dump(), expected.dump());

  // The 32-bit Program Files folder is the last place looked at.
  fs::remove(bash);
  const fs::path bash_x86 = drive / "Program Files (x86)" / "Git" / "bin" / "bash.exe";
  fs::create_directories(bash_x86);  // a folder of that name counts as well
  EXPECT_EQ(check()["git_bash"].dump(), status("git_bash", true, nullptr, bash_x86.string()).dump());
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(EnvironmentCheck, FindsToolsWhoseFoldersOnlyTheRegistryPathNames) {
  const fs::path machine_tools = dir / "machine tools";
  const fs::path user_tools = dir / "user";
  test::write_script(machine_tools / "node", "echo v20.1.0\n");
  test::write_script(user_tools / "codex", "echo 0.9.0\n");
  test::write_file(
      dir / "registry.json",
      Json{
          {"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
           {{"Path", {{"type", "REG_EXPAND_SZ"}, {"data", "%SystemRoot%\\system32;" + machine_tools.string()}}}}},
          {"HKEY_CURRENT_USER\\Environment", {{"Path", {{"type", "REG_SZ"}, {"data", user_tools.string() + ";"}}}}},
      }
          .dump());
  const Json answer = check();
  EXPECT_EQ(answer["node"].dump(), status("node", true, "20.1.0", (machine_tools / "node").string()).dump());
  EXPECT_EQ(answer["codex"].dump(), status("codex", true, "0.9.0", (user_tools / "codex").string()).dump());
}

// A relative PATH entry is taken from the current folder: the paths are absolute, and Git's
// Bash is found beside it.
TEST_F(EnvironmentCheck, RelativePathEntriesGiveAbsolutePaths) {
  test::write_script(dir / "Git" / "cmd" / "git", "echo 'git version 2.54.0'\n");
  test::write_file(dir / "Git" / "bin" / "bash.exe", "");
  tool("node", "echo v22.14.0\n");
  env.set("PATH", "Git/cmd:bin");
  auto all = test::ok_answers(test::invoke_script(env, "check_environment\n", dir.path()));
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(
      all[0]["git"].dump(),
      status("git", true, "Git git version 2.54.0; Bash available", (dir / "Git" / "cmd" / "git").string()).dump());
  EXPECT_EQ(all[0]["node"]["path"], (bin / "node").string());
}

// A tool that leaves a child holding its output is done when it exits; one that runs past the
// probe timeout is ended and counts as not working. Either way the check answers.
TEST_F(EnvironmentCheck, ToolsThatHoldTheirOutputOrHangDoNotHoldTheCheck) {
  const fs::path marker = dir / "child-runs";
  test::write_file(marker, "");
  tool("node", "(while [ -e '" + marker.string() + "' ]; do sleep 0.1; done) &\necho v22.14.0\n");
  const Json held = check();
  fs::remove(marker);  // the background child ends
  EXPECT_EQ(held["node"].dump(), status("node", true, "22.14.0", (bin / "node").string()).dump());

  fs::remove(bin / "node");
  tool("npm", "exec sleep 300\n");
  tool("pnpm", "exec >/dev/null 2>&1\nexec sleep 300\n");  // hangs with its output closed
  env.set("MIREVAL_PROBE_TIMEOUT_S", "2");
  const Json hung = check();
  EXPECT_EQ(hung["npm"].dump(), status("npm", false, nullptr, (bin / "npm").string()).dump());
  EXPECT_EQ(hung["pnpm"].dump(), status("pnpm", false, nullptr, (bin / "pnpm").string()).dump());
}

TEST(NodeVersionCommand, AnswersTheRuleAndRejectsANonText) {
  test::TempDir dir;
  const auto env = test::sandbox_env(dir.path());
  EXPECT_EQ(test::invoke(env, "check_node_version", R"({"versionStr":"v22.14.0"})").lines,
            std::vector<std::string>{"ok true"});
  EXPECT_EQ(test::invoke(env, "check_node_version", R"({"versionStr":"21.7.3"})").lines,
            std::vector<std::string>{"ok false"});
  auto rejected = test::invoke(env, "check_node_version", R"({"versionStr":22})");
  ASSERT_EQ(rejected.lines.size(), 1u);
  EXPECT_EQ(rejected.lines[0].rfind("err \"invalid args `versionStr` for command `check_node_version`", 0), 0u)
      << rejected.lines[0];
}

}  // namespace
