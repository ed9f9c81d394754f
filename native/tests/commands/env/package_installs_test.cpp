// npm and pip installs through the mirror lists, install_software and upgrade_agent_software,
// through the harness with fake tools on PATH.
#include <gtest/gtest.h>

#include "commands/env/install_fixtures.hpp"

namespace {

using namespace mireval;
using test::answer_of;
using Lines = std::vector<std::string>;

constexpr const char* kNpm1 = "https://registry.npmmirror.com";
constexpr const char* kNpm2 = "https://mirrors.cloud.tencent.com/npm/";
constexpr const char* kNpm3 = "https://repo.huaweicloud.com/repository/npm/";
constexpr const char* kPypi1 = "https://pypi.tuna.tsinghua.edu.cn/simple";
constexpr const char* kPypi2 = "https://mirrors.aliyun.com/pypi/simple/";
constexpr const char* kPypi3 = "https://pypi.mirrors.ustc.edu.cn/simple/";

std::string npm_call(const std::string& package, const std::string& registry) {
  return "npm install -g " + package + " --registry=" + registry;
}

class PackageInstalls : public test::InstallSandbox {
 protected:
  test::Answer call(const std::string& name, const std::string& software) {
    return answer_of(test::invoke(env, name, "{\"software\":\"" + software + "\"}"));
  }
};

TEST_F(PackageInstalls, NpmStopsAtTheFirstRegistryThatWorks) {
  fake_tool("npm", "case \"$*\" in *tencent*) exit 0;; esac\necho 'network down' >&2\nexit 1");
  auto answer = call("install_software", "claude");
  EXPECT_EQ(answer.ok, "Successfully installed npm package: @anthropic-ai/claude-code via " + std::string(kNpm2));
  EXPECT_EQ(recorded(),
            (Lines{npm_call("@anthropic-ai/claude-code", kNpm1), npm_call("@anthropic-ai/claude-code", kNpm2)}));
}

TEST_F(PackageInstalls, NpmFailingEverywhereListsEveryAttempt) {
  // Details come from standard error, else from standard output, else there are none.
  fake_tool("npm",
            "case \"$*\" in *npmmirror*) echo '  out only  ';; *tencent*) echo out; echo ' E404 ' >&2;; esac\nexit 1");
  auto answer = call("install_software", "pnpm");
  EXPECT_EQ(answer.err,
            "npm install -g pnpm failed with all configured domestic mirrors. Tried domestic mirrors:\n"
            "- " +
                std::string(kNpm1) +
                " (exit code 1): out only\n"
                "- " +
                std::string(kNpm2) +
                " (exit code 1): E404\n"
                "- " +
                std::string(kNpm3) + " (exit code 1)");
  EXPECT_EQ(recorded().size(), 3u);
}

TEST_F(PackageInstalls, NpmThatCannotBeFoundIsAFailedAttemptPerRegistry) {
  auto answer = call("install_software", "opencode");
  ASSERT_TRUE(answer.err);
  EXPECT_EQ(answer.err->rfind("npm install -g opencode-ai failed with all configured domestic mirrors. Tried "
                              "domestic mirrors:\n- " +
                                  std::string(kNpm1) + " (exit code 1): 'npm' is not recognized",
                              0),
            0u)
      << *answer.err;
}

TEST_F(PackageInstalls, MirrorListsComeFromTheBuildSettingsInTheirOrder) {
  env.set("MIREVAL_NPM_REGISTRY_MIRRORS", " https://a.test/npm/ ;;https://b.test");
  fake_tool("npm", "exit 1");
  call("install_software", "codex");
  EXPECT_EQ(recorded(),
            (Lines{npm_call("@openai/codex", "https://a.test/npm/"), npm_call("@openai/codex", "https://b.test")}));
}

TEST_F(PackageInstalls, UvFallsBackToPythonDashMAndAddsTheScriptsFolder) {
  fake_tool("pip", "exit 2");
  fake_versioned_tool("python", "Python 3.12.4", "exit 0");
  auto answer = call("install_software", "uv");
  const std::string scripts = (dir / "home" / ".config" / "Python" / "Python312" / "Scripts").string();
  EXPECT_EQ(answer.ok, "Successfully installed pip package: uv via " + std::string(kPypi1) +
                           "\nAdded Python user Scripts to PATH: " + scripts);
  EXPECT_EQ(recorded(),
            (Lines{"pip install uv -i " + std::string(kPypi1), "pip install uv -i " + std::string(kPypi2),
                   "pip install uv -i " + std::string(kPypi3), "python -m pip install uv -i " + std::string(kPypi1)}));
}

TEST_F(PackageInstalls, UvFailingBothWaysReportsBothPasses) {
  fake_tool("pip", "exit 1");
  fake_versioned_tool("python", "Python 3.13.1", "echo 'No module named pip' >&2\nexit 1");
  auto answer = call("install_software", "uv");
  std::string pip_block = "pip install uv failed with all configured domestic mirrors. Tried domestic mirrors:";
  std::string python_block =
      "python -m pip install uv failed with all configured domestic mirrors. Tried domestic mirrors:";
  for (const char* index : {kPypi1, kPypi2, kPypi3}) {
    pip_block += "\n- " + std::string(index) + " (exit code 1)";
    python_block += "\n- " + std::string(index) + " (exit code 1): No module named pip";
  }
  EXPECT_EQ(answer.err, pip_block + "\npython -m pip fallback also failed:\n" + python_block);
  EXPECT_EQ(recorded().size(), 6u);
}

TEST_F(PackageInstalls, UnknownIdsAndAgentNamesRunNothing) {
  struct Case {
    const char* command;
    const char* software;
    const char* error;
  };
  fake_versioned_tool("npm", "10.9.2");
  for (const Case& c : {Case{"install_software", "Claude", "Unknown software: Claude"},
                        Case{"install_software", "", "Unknown software: "},
                        Case{"upgrade_agent_software", "pnpm", "Unsupported agent software: pnpm"},
                        Case{"upgrade_agent_software", "git", "Unsupported agent software: git"}}) {
    EXPECT_EQ(call(c.command, c.software).err, c.error) << c.command << " " << c.software;
  }
  EXPECT_EQ(recorded(), Lines{});
}

TEST_F(PackageInstalls, UpgradeNeedsAWorkingNpm) {
  auto missing = call("upgrade_agent_software", "codex");
  EXPECT_EQ(missing.err, "npm is required before upgrading Agent software. Please install Node.js first.");

  fake_versioned_tool("npm", "10.9.2");
  auto upgraded = call("upgrade_agent_software", "codex");
  EXPECT_EQ(upgraded.ok, "Successfully installed npm package: @openai/codex via " + std::string(kNpm1));
  EXPECT_EQ(recorded(), Lines{npm_call("@openai/codex", kNpm1)});
}

}  // namespace
