// The vendor installers: their argument lists, retries and result texts through the harness
// with installers planted in the cache and a fake msiexec on PATH; exit codes that only Windows
// can carry through a fake runner.
#include "commands/env/vendor_installers.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "commands/env/install_fixtures.hpp"
#include "platform/environment.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using test::answer_of;
using Lines = std::vector<std::string>;

constexpr const char* kGitFile = "Git-2.54.0-64-bit.exe";
constexpr const char* kNodeFile = "node-v22.14.0-x64.msi";
constexpr const char* kPythonFile = "python-3.13.13-amd64.exe";

class VendorInstallers : public test::InstallSandbox {
 protected:
  fs::path logs = dir / "home" / ".kovrin-agent" / "logs";
  std::string node_log = (logs / "node-msi-node-v22.14.0-x64.log").string();

  test::Answer install(const std::string& software) {
    return answer_of(test::invoke(env, "install_software", "{\"software\":\"" + software + "\"}"));
  }

  std::string msiexec_call(const std::string& mode) const {
    return "msiexec /i " + (cache / kNodeFile).string() + " " + mode + " /norestart /L*v " + node_log + " ADDLOCAL=ALL";
  }
};

TEST_F(VendorInstallers, GitTriesEachSwitchUntilOneWorks) {
  const auto git = plant_installer(kGitFile, "GIT_INSTALLER_SHA256", "[ \"$1\" = /SILENT ] && exit 0\nexit 1");
  EXPECT_EQ(install("git_bash").ok, "Successfully installed EXE: " + git.string());
  EXPECT_EQ(recorded(), (Lines{"installer /VERYSILENT", "installer /SILENT"}));
  EXPECT_NE(fs::status(git).permissions() & fs::perms::owner_exec, fs::perms::none) << "made executable to run";
}

TEST_F(VendorInstallers, GitFailingEveryRunReportsTheRunWithoutASwitch) {
  plant_installer(kGitFile, "GIT_INSTALLER_SHA256", "printf ' no switch %s \\n' \"$#\" >&2\nexit 5");
  EXPECT_EQ(install("git").err, "EXE installation failed (exit code 5):  no switch 0 \n");
  EXPECT_EQ(recorded(), (Lines{"installer /VERYSILENT", "installer /SILENT", "installer /quiet", "installer "}));
}

TEST_F(VendorInstallers, NodeRetriesPassiveWithTheSameLog) {
  plant_installer(kNodeFile, "NODE_INSTALLER_SHA256", "exit 0");
  fake_tool("msiexec", "case \"$*\" in *' /passive '*) exit 0;; esac\nexit 1");
  EXPECT_EQ(install("npm").ok,
            "Successfully installed Node.js MSI: " + (cache / kNodeFile).string() + " (log: " + node_log + ")");
  EXPECT_EQ(recorded(), (Lines{msiexec_call("/quiet"), msiexec_call("/passive")}));
  EXPECT_TRUE(fs::is_directory(logs));
}

TEST_F(VendorInstallers, NodeWithoutWindowsInstallerFailsThroughTheStandIn) {
  plant_installer(kNodeFile, "NODE_INSTALLER_SHA256", "exit 0");
  // No msiexec on PATH: the stand-in answers 1620, which a Linux exit status carries as 84.
  EXPECT_EQ(install("node").err,
            "Node.js MSI installation failed (exit code 84). Node.js MSI installation failed. Check the MSI log for "
            "the exact Windows Installer reason. Log: " +
                node_log + " Details: Windows Installer is not available on this system");
}

TEST_F(VendorInstallers, NodeFailureWithoutOutputEndsWithTheLogPath) {
  plant_installer(kNodeFile, "NODE_INSTALLER_SHA256", "exit 0");
  fake_tool("msiexec", "exit 7");
  EXPECT_EQ(install("node").err,
            "Node.js MSI installation failed (exit code 7). Node.js MSI installation failed. "
            "Check the MSI log for the exact Windows Installer reason. Log: " +
                node_log);
}

TEST_F(VendorInstallers, NodeNeedsItsLogFolderBeforeMsiexecRuns) {
  plant_installer(kNodeFile, "NODE_INSTALLER_SHA256", "exit 0");
  fake_tool("msiexec", "exit 0");
  test::write_file(logs, "a file where the folder belongs");
  auto answer = install("node");
  ASSERT_TRUE(answer.err);
  EXPECT_EQ(answer.err->rfind("Failed to create installer log directory: ", 0), 0u) << *answer.err;
  EXPECT_EQ(recorded(), Lines{});
}

TEST_F(VendorInstallers, PythonRunsOnceWithItsSwitches) {
  const auto python = plant_installer(kPythonFile, "PYTHON_INSTALLER_SHA256", "exit 0");
  EXPECT_EQ(install("pip").ok, "Successfully installed Python: " + python.string());
  EXPECT_EQ(recorded(), Lines{"installer /quiet InstallAllUsers=1 PrependPath=1 Include_pip=1"});

  plant_installer(kPythonFile, "PYTHON_INSTALLER_SHA256", "echo 'needs admin ' >&2\nexit 3");
  EXPECT_EQ(install("python").err, "Python installation failed (exit code 3): needs admin \n");
}

TEST_F(VendorInstallers, FailedDownloadRunsNothing) {
  env.set("MIREVAL_NODE_INSTALLER_SHA256", std::string(64, 'a'));
  fake_tool("msiexec", "exit 0");
  auto answer = install("node");
  ASSERT_TRUE(answer.err);
  EXPECT_EQ(answer.err->rfind("Failed to download node-v22.14.0-x64.msi from all sources. Last error: ", 0), 0u)
      << *answer.err;
  EXPECT_EQ(recorded(), Lines{});
  EXPECT_FALSE(fs::exists(logs));
}

TEST(NodeMsiLogPath, NamedAfterTheStemOrInstaller) {
  EXPECT_EQ(env::node_msi_log_path("/c/node-v22.14.0-x64.msi").filename(), "node-msi-node-v22.14.0-x64.log");
  EXPECT_EQ(env::node_msi_log_path(fs::path("/c/bad\xff.msi")).filename(), "node-msi-installer.log");
  EXPECT_EQ(env::node_msi_log_path(fs::path("/c/")).filename(), "node-msi-installer.log");
}

// Exit codes above 255 through a runner that answers them in turn.
class WindowsExitCodes : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::vector<std::string> programs;

  void TearDown() override {
    for (const char* pin :
         {"MIREVAL_GIT_INSTALLER_SHA256", "MIREVAL_NODE_INSTALLER_SHA256", "MIREVAL_PYTHON_INSTALLER_SHA256"}) {
      platform::env_store::remove(pin);
    }
  }

  void plant(const std::string& file_name, const std::string& pin) {
    test::write_file(dir / file_name, "installer");
    platform::env_store::set(pin, platform::sha256_file_hex(dir / file_name).value());
  }

  env::InstallerRunner answering(std::vector<platform::ProcessOutput> outputs) {
    auto queue = std::make_shared<std::deque<platform::ProcessOutput>>(outputs.begin(), outputs.end());
    return [this, queue](std::string program,
                         std::vector<std::string>) -> std::expected<platform::ProcessOutput, platform::OsError> {
      programs.push_back(program);
      auto next = queue->front();
      queue->pop_front();
      return next;
    };
  }
};

platform::ProcessOutput exited(std::int32_t code, std::string err = {}) { return {code, {}, std::move(err)}; }

TEST_F(WindowsExitCodes, NodeMsi) {
  plant(kNodeFile, "MIREVAL_NODE_INSTALLER_SHA256");
  const std::string msi = (dir / kNodeFile).string();
  const std::string log = env::node_msi_log_path(dir / kNodeFile).string();
  const std::string success = "Successfully installed Node.js MSI: " + msi + " (log: " + log + ")";
  const std::string failed = "Node.js MSI installation failed (exit code ";
  struct Case {
    std::vector<platform::ProcessOutput> runs;
    std::expected<std::string, std::string> answer;
    std::size_t run_count;
  };
  const std::vector<Case> cases{
      {{exited(3010)}, success + " (restart required)", 1},
      {{exited(1641)}, success + " (restart required)", 1},
      {{exited(1603), exited(3010)}, success + " (restart required)", 2},
      {{exited(1603, "first"), exited(0)}, success, 2},
      {{exited(1603, "first"), exited(1618, "busy")},
       std::unexpected(failed +
                       "1618). Another Windows Installer operation is already running. Wait for it to "
                       "finish, then retry. Log: " +
                       log + " Details: busy"),
       2},
      {{exited(1618), exited(1603)},
       std::unexpected(failed +
                       "1603). Node.js MSI returned 1603. Close running node/npm processes, make sure the "
                       "app is running as administrator, and check the MSI log for the exact Windows "
                       "Installer reason. Log: " +
                       log),
       2},
      {{exited(1), exited(-1073741819)},
       std::unexpected(failed +
                       "-1073741819). Node.js MSI installation failed. Check the MSI log for the exact "
                       "Windows Installer reason. Log: " +
                       log),
       2},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    programs.clear();
    EXPECT_EQ(env::install_node_msi(dir.path(), answering(cases[i].runs)), cases[i].answer) << "case " << i;
    EXPECT_EQ(programs, Lines(cases[i].run_count, "msiexec")) << "case " << i;
  }
}

TEST_F(WindowsExitCodes, InstallersThatCannotStartStopAtOnce) {
  plant(kGitFile, "MIREVAL_GIT_INSTALLER_SHA256");
  plant(kNodeFile, "MIREVAL_NODE_INSTALLER_SHA256");
  plant(kPythonFile, "MIREVAL_PYTHON_INSTALLER_SHA256");
  auto refusing = [this](std::string program,
                         std::vector<std::string>) -> std::expected<platform::ProcessOutput, platform::OsError> {
    programs.push_back(program);
    return std::unexpected(platform::OsError{13, "Permission denied"});
  };
  const std::string why = "Permission denied (os error 13)";
  EXPECT_EQ(env::install_git(dir.path(), refusing),
            std::unexpected("Failed to run installer " + (dir / kGitFile).string() + ": " + why));
  EXPECT_EQ(env::install_node_msi(dir.path(), refusing), std::unexpected("Failed to run msiexec: " + why));
  EXPECT_EQ(env::install_python(dir.path(), refusing), std::unexpected("Failed to run Python installer: " + why));
  EXPECT_EQ(programs, (Lines{(dir / kGitFile).string(), "msiexec", (dir / kPythonFile).string()}));
}

TEST_F(WindowsExitCodes, Python) {
  plant(kPythonFile, "MIREVAL_PYTHON_INSTALLER_SHA256");
  const std::string path = (dir / kPythonFile).string();
  EXPECT_EQ(env::install_python(dir.path(), answering({exited(3010)})),
            "Successfully installed Python: " + path + " (restart required)");
  EXPECT_EQ(env::install_python(dir.path(), answering({exited(1641, "x")})),
            std::unexpected(std::string("Python installation failed (exit code 1641): x")));
}

}  // namespace
