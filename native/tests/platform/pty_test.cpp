#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/pty.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
using namespace std::chrono_literals;

struct Session {
  std::unique_ptr<platform::PseudoConsole> console;
  std::unique_ptr<platform::PtyChild> child;
  std::unique_ptr<platform::PtyReader> reader;
};

Session start(const std::string& script, const platform::Environment& env) {
  Session s;
  auto console = platform::open_pseudo_console({24, 80});
  if (!console) throw std::runtime_error(console.error());
  s.console = std::move(*console);
  auto child = s.console->spawn({"sh", {"-c", script}, "", env});
  if (!child) throw std::runtime_error(child.error());
  s.child = std::move(*child);
  s.reader = std::move(*s.console->take_reader());
  return s;
}

// Everything the reader gives until the output ends.
std::string read_to_end(platform::PtyReader& reader) {
  std::string out;
  char buffer[4096];
  while (true) {
    auto n = reader.read(buffer, sizeof buffer);
    if (!n || *n == 0) return out;
    out.append(buffer, *n);
  }
}

class Pty : public ::testing::Test {
 protected:
  test::TempDir dir;
  platform::Environment env = test::sandbox_env(dir.path());
};

TEST_F(Pty, ItsDescriptorsNeverLeakIntoOtherChildren) {
  Session s = start("sleep 5", env);
  auto listing = test::run("sh", {"-c", "ls -l /proc/self/fd/"}, env);
  EXPECT_EQ(listing.out.find("/dev/pts"), std::string::npos) << listing.out;
  EXPECT_EQ(listing.out.find("ptmx"), std::string::npos) << listing.out;
  EXPECT_TRUE(s.child->kill());
}

TEST_F(Pty, OutputEndsWhenTheProgramExitsThoughABackgroundJobHoldsTheConsole) {
  Session s = start("sleep 3 & echo done", env);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_NE(read_to_end(*s.reader).find("done"), std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 2500ms);
}

TEST_F(Pty, ReleasingTheConsoleEndsItsOutput) {
  Session s = start("echo started; sleep 30", env);
  std::string seen;
  char buffer[256];
  while (seen.find("started") == std::string::npos) {
    auto n = s.reader->read(buffer, sizeof buffer);
    ASSERT_TRUE(n && *n > 0);
    seen.append(buffer, *n);
  }
  s.console.reset();
  read_to_end(*s.reader);  // ends although the program still runs
  EXPECT_TRUE(s.child->kill());
}

TEST_F(Pty, AProgramThatCannotStartIsAnError) {
  test::write_script(dir / "bad", "#!/nonexistent/interpreter\n");
  auto console = platform::open_pseudo_console({24, 80});
  ASSERT_TRUE(console);
  auto child = (*console)->spawn({(dir / "bad").string(), {"-x"}, dir.path().string(), env});
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error(), "exec `" + (dir / "bad").string() + " -x` in cwd `" + dir.path().string() +
                               "` failed: No such file or directory (os error 2)");
}

TEST_F(Pty, WorkingFolderFallsBackToTheProfileFolder) {
  const std::string home = env.get("HOME").value();
  std::filesystem::create_directories(dir / "project");
  struct Case {
    std::string cwd;
    std::optional<std::string> home;
    std::optional<std::filesystem::path> chosen;
  };
  const Case cases[] = {
      {(dir / "project").string(), home, dir / "project"},
      {(dir / "missing").string(), home, std::filesystem::path(home)},
      {"~/project", home, std::filesystem::path(home)},
      {" ", home, std::filesystem::path(home)},
      {"", home, std::filesystem::path(home)},
      {"", std::nullopt, std::nullopt},
      {"", (dir / "missing").string(), std::nullopt},
  };
  for (const Case& c : cases) {
    platform::Environment e;
    if (c.home) e.set("HOME", *c.home);
    EXPECT_EQ(platform::pty_working_folder(c.cwd, e), c.chosen) << c.cwd;
  }
}

}  // namespace
