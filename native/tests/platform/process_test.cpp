#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/process.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
using platform::ProcessRequest;

ProcessRequest req(std::string program, std::vector<std::string> args, std::optional<std::filesystem::path> cwd,
                   platform::Environment env) {
  ProcessRequest r;
  r.program = std::move(program);
  r.args = std::move(args);
  r.cwd = std::move(cwd);
  r.env = std::move(env);
  return r;
}

TEST(Process, CapturesOutputAndExitCodeWithArgumentsKeptApart) {
  test::TempDir dir;
  test::write_script(dir / "bin" / "tool", "printf '%s|' \"$@\"; echo err >&2; exit 7\n");
  ProcessRequest request = req("tool", {"a b", "", "\"q\"", "中文"}, std::nullopt,
                               test::sandbox_env(dir.path(), (dir / "bin").string() + ":/usr/bin:/bin"));
  auto out = platform::run_process(request);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->exit_code, 7);
  EXPECT_EQ(out->stdout_bytes, "a b||\"q\"|中文|");
  EXPECT_EQ(out->stderr_bytes, "err\n");
}

TEST(Process, ExitStatusIsSigned32AndSignalsAre128Plus) {
  test::TempDir dir;
  struct Case {
    std::string script;
    int code;
  };
  const Case cases[] = {{"exit 0", 0}, {"exit 255", 255}, {"kill -TERM $$", 128 + 15}, {"kill -KILL $$", 128 + 9}};
  for (const auto& c : cases) {
    test::write_script(dir / "t", c.script + "\n");
    auto out = platform::run_process(req((dir / "t").string(), {}, std::nullopt, test::sandbox_env(dir.path())));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->exit_code, c.code) << c.script;
  }
}

TEST(Process, WorkingFolderEnvironmentAndStandardInput) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "work");
  auto env = test::sandbox_env(dir.path());
  env.set("ONLY_IN_CHILD", "yes");
  ProcessRequest request = req("/bin/sh", {"-c", "pwd; echo $ONLY_IN_CHILD; cat"}, dir / "work", env);
  request.stdin_data = "from stdin";
  auto out = platform::run_process(request);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->stdout_bytes, (dir / "work").string() + "\nyes\nfrom stdin");
}

TEST(Process, LargeOutputOnBothStreamsDoesNotDeadlock) {
  test::TempDir dir;
  auto out = platform::run_process(req("/bin/sh", {"-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2"},
                                       std::nullopt, test::sandbox_env(dir.path())));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->stdout_bytes.size(), 300000u);
  EXPECT_EQ(out->stderr_bytes.size(), 300000u);
}

TEST(Process, MissingProgramOrFolderIsAnOsError) {
  test::TempDir dir;
  auto missing = platform::run_process(req("no-such-tool-xyz", {}, std::nullopt, test::sandbox_env(dir.path())));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
  auto bad_cwd = platform::run_process(req("/bin/true", {}, dir / "absent", test::sandbox_env(dir.path())));
  ASSERT_FALSE(bad_cwd);
  EXPECT_EQ(bad_cwd.error().code, 2);
}

TEST(Process, StandInsAreFoundAfterPathSoFakesWin) {
  test::TempDir dir;
  // No cmd on this PATH: the stand-in beside the test program answers.
  auto env = test::sandbox_env(dir.path(), (dir / "bin").string() + ":/usr/bin:/bin");
  auto standin = platform::resolve_program("cmd", env);
  ASSERT_TRUE(standin);
  EXPECT_EQ(*standin, test::standin("cmd"));
  // A fake first on PATH wins.
  test::write_script(dir / "bin" / "cmd", "echo fake\n");
  EXPECT_EQ(*platform::resolve_program("cmd", env), dir / "bin" / "cmd");
}

TEST(Process, DetachedChildKeepsRunningAfterTheAnswer) {
  test::TempDir dir;
  auto marker = dir / "marker";
  auto started = platform::start_detached(req("/bin/sh", {"-c", "sleep 0.2; echo done > '" + marker.string() + "'"},
                                              std::nullopt, test::sandbox_env(dir.path())));
  ASSERT_TRUE(started);
  EXPECT_FALSE(std::filesystem::exists(marker));
  for (int i = 0; i < 100 && !std::filesystem::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(std::filesystem::exists(marker));
}

}  // namespace
