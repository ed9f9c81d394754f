#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

class StandIns : public ::testing::Test {
 protected:
  test::TempDir dir;
  platform::Environment env = test::sandbox_env(dir.path(), (dir / "bin").string() + ":/usr/bin:/bin");

  test::Run reg(const std::vector<std::string>& args) { return test::run(test::standin("reg").string(), args, env); }
  test::Run cmd(const std::vector<std::string>& args) { return test::run(test::standin("cmd").string(), args, env); }
};

constexpr const char* kUserKey = "HKCU\\Environment";
constexpr const char* kNotFound = "ERROR: The system was unable to find the specified registry key or value.\r\n";

TEST_F(StandIns, RegAddQueryDeleteRoundTrip) {
  const std::string long_path = "%USERPROFILE%\\bin;\"C:\\semi;colon\";" + std::string(3000, 'p');
  auto added = reg({"add", kUserKey, "/v", "Path", "/t", "REG_EXPAND_SZ", "/d", long_path, "/f"});
  EXPECT_EQ(added.exit_code, 0);
  EXPECT_EQ(added.out, "The operation completed successfully.\r\n");

  auto queried = reg({"query", "hkcu\\environment", "/v", "PATH"});
  EXPECT_EQ(queried.exit_code, 0);
  EXPECT_EQ(queried.out,
            "\r\nHKEY_CURRENT_USER\\Environment\r\n    Path    REG_EXPAND_SZ    " + long_path + "\r\n\r\n");

  // Overwriting keeps the name's first spelling and takes the new type.
  EXPECT_EQ(reg({"add", kUserKey, "/v", "PATH", "/d", "C:\\x", "/f"}).exit_code, 0);
  EXPECT_EQ(reg({"add", kUserKey, "/v", "API_TIMEOUT_MS", "/t", "REG_SZ", "/d", "", "/f"}).exit_code, 0);
  auto listing = reg({"query", kUserKey});
  EXPECT_EQ(
      listing.out,
      "\r\nHKEY_CURRENT_USER\\Environment\r\n    Path    REG_SZ    C:\\x\r\n    API_TIMEOUT_MS    REG_SZ    \r\n\r\n");

  auto deleted = reg({"delete", kUserKey, "/v", "path", "/f"});
  EXPECT_EQ(deleted.exit_code, 0);
  EXPECT_EQ(deleted.out, "The operation completed successfully.\r\n");

  auto missing = reg({"query", kUserKey, "/v", "Path"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, kNotFound);
  auto delete_missing = reg({"delete", kUserKey, "/v", "Path", "/f"});
  EXPECT_EQ(delete_missing.exit_code, 1);
  EXPECT_EQ(delete_missing.err, kNotFound);
}

TEST_F(StandIns, RegStoreIsPrivateAndMachineKeysAreReadOnly) {
  ASSERT_EQ(reg({"add", kUserKey, "/v", "ANTHROPIC_AUTH_TOKEN", "/d", "sk-secret", "/f"}).exit_code, 0);
  const fs::path store = dir / "registry.json";
  struct stat info {};
  ASSERT_EQ(::stat(store.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const std::string machine = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
  auto denied = reg({"add", machine, "/v", "Path", "/d", "x", "/f"});
  EXPECT_EQ(denied.exit_code, 1);
  EXPECT_EQ(denied.err, "ERROR: Access is denied.\r\n");

  // Machine values planted in the store are read back like any other.
  test::write_file(store, R"({"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment":)"
                          R"({"Path":{"type":"REG_EXPAND_SZ","data":"%SystemRoot%\\system32"}}})");
  auto machine_path = reg({"query", machine, "/v", "Path"});
  EXPECT_EQ(machine_path.exit_code, 0);
  EXPECT_NE(machine_path.out.find("    Path    REG_EXPAND_SZ    %SystemRoot%\\system32\r\n"), std::string::npos);
}

TEST_F(StandIns, RegRejectsBadCalls) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"add", kUserKey, "/d", "x"}, "ERROR: Invalid syntax.\r\nType \"REG ADD /?\" for usage.\r\n"},
      {{"add", kUserKey, "/v"}, "ERROR: Invalid syntax.\r\nType \"REG ADD /?\" for usage.\r\n"},
      {{"query", "HKXX\\Environment"}, "ERROR: Invalid key name.\r\nType \"REG QUERY /?\" for usage.\r\n"},
      {{"query", "HKCU\\Software\\Absent"}, kNotFound},
  };
  for (const auto& c : cases) {
    auto r = reg(c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(StandIns, CmdRunsTheToolWithItsArgumentsAndExitCode) {
  test::write_script(dir / "bin" / "npm", "printf '[%s]' \"$@\"; exit 3\n");
  auto r = cmd({"/C", "npm", "install", "-g", "a b", "", "x\"y", "--registry=https://r/"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, "[install][-g][a b][][x\"y][--registry=https://r/]");
}

TEST_F(StandIns, CmdReportsAnUnknownTool) {
  auto r = cmd({"/C", "no-such-tool", "--version"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(
      r.err,
      "'no-such-tool' is not recognized as an internal or external command,\r\noperable program or batch file.\r\n");
}

}  // namespace
