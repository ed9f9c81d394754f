// check_environment through mireval-invoke.exe with batch-file tools: the probes go through the
// system's cmd /C, PATHEXT finds "node" as node.cmd, and the version lines come back from the
// batch files' console output.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/env/harness_answers.hpp"
#include "platform/path_text.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

TEST(WindowsEnvironmentCheck, ProbesBatchFilesThroughCmd) {
  test::TempDir dir;
  const fs::path bin = dir / "bin";
  test::write_file(bin / "node.cmd", "@echo off\r\necho.\r\necho   v22.14.0  \r\n");
  test::write_file(bin / "npm.cmd", "@echo 10.9.2 1>&2\r\n");
  test::write_file(bin / "pnpm.cmd", "@echo off\r\necho 9.0.0\r\nexit /b 1\r\n");
  test::write_file(bin / "codex.cmd", "@echo V0.5.0\r\n");
  const auto env = test::sandbox_env(dir.path(), test::path_list({platform::path_text(bin), test::system_path()}));

  const auto answers = test::ok_answers(test::invoke(env, "check_environment"));
  ASSERT_EQ(answers.size(), 1u);
  const Json& answer = answers.front();
  std::vector<std::string> keys;
  for (const auto& [key, value] : answer.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"git", "git_bash", "node", "npm", "pnpm", "python", "pip", "uv", "claude",
                                            "codex", "opencode"}));

  struct Case {
    const char* key;
    bool installed;
    Json version;
    const char* file;  // in bin; none: no path
  };
  const Case cases[] = {
      {"node", true, "22.14.0", "node.cmd"},
      {"npm", true, "10.9.2", "npm.cmd"},    // the version line may come on standard error
      {"pnpm", false, nullptr, "pnpm.cmd"},  // a failing tool keeps its path
      {"codex", true, "V0.5.0", "codex.cmd"},
      {"claude", false, nullptr, nullptr},
      {"opencode", false, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const Json& status = answer[c.key];
    EXPECT_EQ(status["installed"], c.installed) << c.key;
    EXPECT_EQ(status["version"], c.version) << c.key;
    if (c.file == nullptr) {
      EXPECT_TRUE(status["path"].is_null()) << c.key;
    } else {
      ASSERT_TRUE(status["path"].is_string()) << c.key;
      EXPECT_TRUE(fs::equivalent(platform::path_from_text(status["path"].get<std::string>()), bin / c.file))
          << status["path"];
    }
  }
}

}  // namespace
