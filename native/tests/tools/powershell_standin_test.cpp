#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace {

using namespace mireval;

class PowerShellStandIn : public ::testing::Test {
 protected:
  test::TempDir dir;
  platform::Environment env = test::sandbox_env(dir.path());

  test::Run powershell(std::vector<std::string> args) {
    return test::run(test::standin("powershell").string(), args, env);
  }
};

TEST_F(PowerShellStandIn, CommandTextRunsWithPowerShellQuoting) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"-NoLogo", "-NoProfile", "-ExecutionPolicy", "Bypass", "-NoExit", "-Command", "printf '%s|' 'it''s' 'a b'"},
       "it's|a b|"},
      {{"-noexit", "-command", "echo", "one", "two"}, "one two\n"},
      {{"-Command", "echo \u2018curly\u2019\u2019quote\u2019 \"it's\""}, "curly\u2019quote it's\n"},
      {{"-Command", "[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false; echo 中文"}, "中文\n"},
      {{"-Command", "exit 7"}, ""},
  };
  for (const Case& c : cases) {
    auto r = powershell(c.args);
    EXPECT_EQ(r.out, c.out) << c.args.back() << r.err;
  }
  EXPECT_EQ(powershell({"-Command", "exit 7"}).exit_code, 7);
}

TEST_F(PowerShellStandIn, SetLocationTakesTheFolderLiterally) {
  namespace fs = std::filesystem;
  const fs::path bracketed = dir / "[2024] 新建";
  const fs::path quoted = dir / "it's";
  fs::create_directories(bracketed);
  fs::create_directories(quoted);
  const std::string home = (dir / "home").string();
  struct Case {
    std::string script;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"Set-Location -LiteralPath '" + bracketed.string() + "'; pwd", bracketed.string() + "\n"},
      {"set-location  -literalpath '" + dir.path().string() + "/it''s';pwd", quoted.string() + "\n"},
      {"Set-Location -LiteralPath '~'; pwd", home + "\n"},
      {"[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false; Set-Location -LiteralPath '" +
           bracketed.string() + "'; pwd",
       bracketed.string() + "\n"},
      // A folder that cannot be entered is reported, and the rest runs where the shell was.
      {"Set-Location -LiteralPath '" + (dir / "missing").string() + "'; echo after", "after\n"},
  };
  for (const Case& c : cases) {
    auto r = test::run(test::standin("powershell").string(), {"-NoExit", "-Command", c.script}, env, std::nullopt,
                       dir / "home");
    EXPECT_EQ(r.out, c.out) << c.script << r.err;
  }
  auto missing = powershell({"-Command", "Set-Location -LiteralPath '" + (dir / "missing").string() + "'"});
  EXPECT_TRUE(missing.err.starts_with("Set-Location: Cannot find path '" + (dir / "missing").string() + "'"))
      << missing.err;
}

TEST_F(PowerShellStandIn, AppPackageCmdletsFailClearly) {
  for (const std::string cmdlet : {"Get-AppxPackage", "add-appxpackage", "Get-StartApps"}) {
    auto r = powershell({"-NoLogo", "-Command", "if (" + cmdlet + " -Name '*Codex*') { 'yes' }"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("powershell stand-in: ")) << r.err;
    EXPECT_NE(r.err.find("not available"), std::string::npos) << r.err;
  }
}

}  // namespace
