// Finding and starting programs the Windows way: PATHEXT, batch files, cmd /C.
#include <gtest/gtest.h>
#include <windows.h>

#include "base/ascii_case.hpp"
#include "platform/path_lookup.hpp"
#include "platform/path_text.hpp"
#include "platform/process.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

// A path as cmd prints it: in the console's code page, the OEM one (936 on a Chinese Windows).
std::string in_console_code_page(const fs::path& path) {
  const std::wstring& wide = path.native();
  const int size =
      WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size, nullptr, nullptr);
  return bytes;
}

class Programs : public ::testing::Test {
 protected:
  test::TempDir dir;
};

TEST_F(Programs, PathextFindsTheBatchFileBesideTheExtensionlessScript) {
  // What a Node.js install leaves in its folder: a shell script "npm" and "npm.cmd".
  test::write_file(dir / "node" / "npm", "#!/bin/sh\n");
  test::write_file(dir / "node" / "npm.cmd", "@echo 10.9.2\r\n");
  test::write_file(dir / "node" / "npx.exe", "");
  test::write_file(dir / "node" / "npx.cmd", "");
  test::write_file(dir / "later" / "git.exe", "");
  test::write_file(dir / "folder.exe" / "placeholder", "");
  const std::string path = platform::path_text(dir / "node") + ";\"" + platform::path_text(dir / "later") + "\";" +
                           platform::path_text(dir.path());
  struct Case {
    const char* name;
    std::optional<fs::path> expected;
  };
  const std::vector<Case> cases = {
      {"npm", dir / "node" / "npm.cmd"},  {"npm.cmd", dir / "node" / "npm.cmd"},
      {"npx", dir / "node" / "npx.exe"},   // .EXE comes before .CMD in PATHEXT
      {"git", dir / "later" / "git.exe"},  // a quoted PATH entry
      {"folder", std::nullopt},            // a folder is never a program
      {"absent", std::nullopt},
  };
  for (const auto& c : cases) {
    auto found = platform::find_executable(c.name, path);
    if (!c.expected) {
      EXPECT_FALSE(found) << c.name;
      continue;
    }
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(base::ascii_lower(platform::path_text(*found)), base::ascii_lower(platform::path_text(*c.expected)))
        << c.name;
  }
  // Names compare without case, as the file system does.
  auto upper = platform::find_executable("NPM", path);
  ASSERT_TRUE(upper);
  EXPECT_TRUE(fs::equivalent(*upper, dir / "node" / "npm.cmd"));
}

TEST_F(Programs, ProbeThroughCmdRunsTheBatchFileWithItsArgumentsAndExitCode) {
  test::write_file(dir / "bin" / "npm.cmd", "@echo off\r\necho npm %1 %2\r\nexit /b 3\r\n");
  platform::Environment env =
      test::sandbox_env(dir.path(), platform::path_text(dir / "bin") + ";" + test::system_path());
  auto out = test::run("cmd", {"/C", "npm", "--version", "now"}, env);
  EXPECT_EQ(out.exit_code, 3) << out.err;
  EXPECT_EQ(out.out, "npm --version now\r\n");

  auto missing = test::run("cmd", {"/C", "nosuchtool", "--version"}, env);
  EXPECT_NE(missing.exit_code, 0);
}

TEST_F(Programs, ChildGetsExactlyTheGivenEnvironmentAndFolder) {
  platform::Environment env = test::sandbox_env(dir.path());
  env.set("ONLY_IN_CHILD", "值 with blanks");
  fs::create_directories(dir / "work");
  platform::ProcessRequest request;
  request.program = "cmd";
  request.args = {"/C", "cd & echo %ONLY_IN_CHILD%& echo %MIREVAL_DISPOSABLE_REGISTRY%"};
  request.env = env;
  request.cwd = dir / "work";
  auto out = platform::run_process(request);
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_EQ(out->exit_code, 0);
  // cmd prints in the console code page; the folder and the ASCII part are what matter here.
  EXPECT_NE(base::ascii_lower(out->stdout_bytes).find(base::ascii_lower(in_console_code_page(dir / "work"))),
            std::string::npos)
      << out->stdout_bytes;
  EXPECT_NE(out->stdout_bytes.find("with blanks"), std::string::npos);
  EXPECT_NE(out->stdout_bytes.find("%MIREVAL_DISPOSABLE_REGISTRY%"), std::string::npos) << "not inherited";
}

TEST_F(Programs, StandardInputIsFedAndLargeOutputDoesNotDeadlock) {
  // The harness in script mode reads its calls from standard input and answers each one.
  std::string script;
  for (int i = 0; i < 3000; ++i) script += "get_platform {}\n";
  auto out = test::invoke_script(test::sandbox_env(dir.path()), script);
  EXPECT_EQ(out.exit_code, 0) << out.err;
  ASSERT_EQ(out.lines.size(), 3000u);
  EXPECT_EQ(out.lines.back(), "ok \"windows\"");
}

TEST_F(Programs, MissingProgramIsAnOsError) {
  platform::ProcessRequest request;
  request.program = "mireval-no-such-program";
  request.env = test::sandbox_env(dir.path());
  auto out = platform::run_process(request);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().code, 2);  // ERROR_FILE_NOT_FOUND
  EXPECT_TRUE(out.error().text().ends_with("(os error 2)")) << out.error().text();
}

}  // namespace
