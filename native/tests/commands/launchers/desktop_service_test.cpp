#include <gtest/gtest.h>

#include "commands/launchers/recording_fakes.hpp"
#include "nlohmann/json.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using nlohmann::json;

class DesktopService : public ::testing::Test, protected test::FakeProgramSandbox {
 protected:
  std::string launch(const std::string& name, const std::string& path) {
    auto r = test::invoke(env, "launch_desktop_service", json{{"name", name}, {"path", path}}.dump());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.lines.empty() ? "" : r.lines.back();
  }
};

TEST_F(DesktopService, UnknownNamesStartNothing) {
  test::write_recorder(bin / "cmd", record);
  for (const std::string name : {"ClaudeCodeUI", "aionui ", " claudecodeui", "AIONUI", ""}) {
    EXPECT_EQ(launch(name, dir.path().string()), "err " + json("不支持的服务: " + name).dump());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(record));
}

TEST_F(DesktopService, ClaudeCodeUiRunsNpmStartInItsFolder) {
  const fs::path folder = dir / "claudecodeui";
  fs::create_directories(folder);
  test::write_recorder(bin / "cmd", record);
  EXPECT_EQ(launch("claudecodeui", folder.string()), "ok null");
  auto seen = test::wait_for_recording(record);
  EXPECT_EQ(seen.args, (std::vector<std::string>{"/C", "npm", "start"}));
  EXPECT_EQ(seen.cwd, folder.string());

  const std::string missing = launch("claudecodeui", (dir / "missing").string());
  EXPECT_TRUE(missing.starts_with("err \"启动 claudecodeui 失败: ")) << missing;
  EXPECT_TRUE(missing.ends_with("(os error 2)\"")) << missing;
}

TEST_F(DesktopService, AionUiFromItsFolderOrItsProgramFile) {
  const fs::path folder = dir / "aionui";
  fs::create_directories(folder);
  test::write_recorder(folder / "aionui.exe", record);
  EXPECT_EQ(launch("aionui", folder.string()), "ok null");
  EXPECT_TRUE(test::wait_for_recording(record).args.empty());

  fs::remove(record);
  const fs::path program = dir / "AionUi-portable";
  test::write_recorder(program, record);
  EXPECT_EQ(launch("aionui", program.string()), "ok null");
  EXPECT_TRUE(test::wait_for_recording(record).args.empty());

  const std::string empty_folder = launch("aionui", (dir / "bin").string());
  EXPECT_TRUE(empty_folder.starts_with("err \"启动 aionui 失败: ")) << empty_folder;
}

}  // namespace
