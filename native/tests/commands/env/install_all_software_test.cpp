// install_all_software through the harness: its plan, its events and log with fake tools on
// PATH, the msiexec stand-in, and events that reach the harness while the command still runs.
#include <gtest/gtest.h>

#include "commands/env/install_fixtures.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Lines = std::vector<std::string>;

constexpr const char* kNodeFile = "node-v22.14.0-x64.msi";
constexpr const char* kClaudeOk =
    "[OK] Claude Code: Successfully installed npm package: @anthropic-ai/claude-code via "
    "https://registry.npmmirror.com";

class InstallAll : public test::InstallSandbox {
 protected:
  Lines events;  // "taskId stage: message"
  Json answer;

  void run_batch(const std::string& payload = "{}") {
    events.clear();
    const test::Run run = test::invoke(env, "install_all_software", payload);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (const auto& line : run.lines) {
      const std::string prefix = "event env-install-progress ";
      if (line.rfind(prefix, 0) == 0) {
        const Json e = Json::parse(line.substr(prefix.size()));
        events.push_back(e["taskId"].get<std::string>() + " " + e["stage"].get<std::string>() + ": " +
                         e["message"].get<std::string>());
      } else if (line.rfind("ok ", 0) == 0) {
        answer = Json::parse(line.substr(3));
      } else {
        ADD_FAILURE() << line;
      }
    }
  }

  fs::path plant_msi() { return plant_installer(kNodeFile, "NODE_INSTALLER_SHA256", "exit 0"); }
};

TEST_F(InstallAll, PlansClaudeCodeOnlyWhenNoAgentIsThere) {
  struct Case {
    std::vector<std::string> present;  // tools on PATH besides Node.js 22
    Lines log;
  };
  const std::vector<Case> cases{
      {{"claude", "codex", "opencode"}, {"[SKIP] Node.js v22: already available"}},
      {{"codex"}, {"[SKIP] Node.js v22: already available"}},
      {{"opencode"}, {"[SKIP] Node.js v22: already available"}},
      {{}, {"[SKIP] Node.js v22: already available", kClaudeOk}},
  };
  fake_versioned_tool("node", "v22.1.0");
  fake_tool("npm", "exit 0");
  for (const auto& c : cases) {
    for (const char* agent : {"claude", "codex", "opencode"}) fs::remove(bin / agent);
    for (const auto& agent : c.present) fake_versioned_tool(agent, "1.0.0");
    run_batch();
    EXPECT_EQ(answer, Json(c.log)) << c.present.size();
  }
  EXPECT_EQ(events, (Lines{"node queued: Waiting to install", "claude queued: Waiting to install",
                           "node skipped: Already available", "claude installing: Installing",
                           "claude done: Successfully installed npm package: @anthropic-ai/claude-code via "
                           "https://registry.npmmirror.com"}));
}

TEST_F(InstallAll, InstallsNodeThenClaudeCodeWithProgressInOrder) {
  const std::string msi = plant_msi().string();
  fake_tool("msiexec", "exit 0");
  fake_tool("npm", "exit 0");
  run_batch("{\"force\":null}");
  const std::string log = (dir / "home" / ".kovrin-agent" / "logs" / "node-msi-node-v22.14.0-x64.log").string();
  const std::string node_done = "Successfully installed Node.js MSI: " + msi + " (log: " + log + ")";
  EXPECT_EQ(answer, Json(Lines{"[OK] Node.js v22 download: Downloaded installer: " + msi,
                               "[OK] Node.js v22: " + node_done, kClaudeOk}));
  EXPECT_EQ(events, (Lines{"node queued: Waiting to install", "claude queued: Waiting to install",
                           "node downloading: Downloading installer", "node downloaded: Downloaded installer: " + msi,
                           "node installing: Installing", "node done: " + node_done, "claude installing: Installing",
                           "claude done: Successfully installed npm package: @anthropic-ai/claude-code via "
                           "https://registry.npmmirror.com"}));
}

TEST_F(InstallAll, NodeFailingThroughTheMsiexecStandInSkipsClaudeCode) {
  const std::string msi = plant_msi().string();
  fake_tool("npm", "exit 0");
  run_batch();
  ASSERT_TRUE(answer.is_array() && answer.size() == 3) << answer.dump();
  EXPECT_EQ(
      answer[1].get<std::string>().rfind("[FAIL] Node.js v22: Node.js MSI installation failed (exit code 84).", 0), 0u);
  EXPECT_NE(answer[1].get<std::string>().find("Windows Installer is not available on this system"), std::string::npos);
  EXPECT_EQ(answer[2], "[SKIP] Claude Code: dependency installation failed");
  EXPECT_EQ(events.back(), "claude skipped: Skipped because dependency installation failed");
  EXPECT_EQ(recorded(), Lines{}) << "npm never ran";
}

TEST_F(InstallAll, ForceReinstallsWhatIsPresentAndAFailedPrefetchIsRetried) {
  fake_versioned_tool("node", "v22.14.0");
  fake_versioned_tool("codex", "1.0.0");
  fake_tool("msiexec", "exit 0");
  // No installer in the cache and no network: both the prefetch and the install step fail.
  env.set("MIREVAL_NODE_INSTALLER_SHA256", std::string(64, 'a'));
  run_batch("{\"force\":true}");
  ASSERT_TRUE(answer.is_array() && answer.size() == 2) << answer.dump();
  const std::string failure = "Failed to download node-v22.14.0-x64.msi from all sources. Last error: ";
  EXPECT_EQ(answer[0].get<std::string>().rfind("[WARN] Node.js v22 Download prefetch failed: " + failure, 0), 0u);
  EXPECT_EQ(answer[1].get<std::string>().rfind("[FAIL] Node.js v22: " + failure, 0), 0u);
  EXPECT_EQ(events.at(1), "node downloading: Downloading installer");
  EXPECT_EQ(events.at(2), "node installing: Installing") << "no downloaded event";
}

TEST_F(InstallAll, ForceGivenAsTextIsRejected) {
  const auto answer = test::answer_of(test::invoke(env, "install_all_software", "{\"force\":\"yes\"}"));
  ASSERT_TRUE(answer.err);
  EXPECT_EQ(answer.err->rfind("invalid args `force` for command `install_all_software`", 0), 0u) << *answer.err;
}

// The npm install of Claude Code looks for its own "installing" event in what the harness has
// printed so far, and only then ends: were events held back until the command answers, it
// would never see it.
TEST_F(InstallAll, EventsReachTheHarnessWhileTheCommandRuns) {
  fake_versioned_tool("node", "v22.14.0");
  const fs::path out = dir / "harness.out";
  fake_tool("npm",
            "i=0\nwhile [ $i -lt 200 ]; do\n"
            "  if /bin/grep -q '\"taskId\":\"claude\",\"label\":\"Claude Code\",\"stage\":\"installing\"' '" +
                out.string() + "'; then echo seen >> '" + calls.string() +
                "'; exit 0; fi\n  /bin/sleep 0.05; i=$((i+1))\ndone\necho 'not seen' >> '" + calls.string() +
                "'\nexit 1");
  const test::Run run = test::run(
      "/bin/sh",
      {"-c", "exec '" + test::invoke_program().string() + "' install_all_software '{}' > '" + out.string() + "'"}, env);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const Lines calls_made = recorded();
  ASSERT_EQ(calls_made.size(), 2u);
  EXPECT_EQ(calls_made[1], "seen");
  EXPECT_NE(test::read_file(out).find(kClaudeOk), std::string::npos);
}

}  // namespace
