// A config.toml nested far deeper than any TOML reader takes: applying and clearing the relay
// refuse it with the TOML error and change nothing, on a stack as small as a Windows thread's.
#include <gtest/gtest.h>

#include <string>

#include "commands/config/agent_config.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "platform/stack_thread.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

constexpr std::size_t kWindowsThreadStack = 1 << 20;

TEST(CodexNesting, ApplyAndClearRefuseAHundredThousandLevels) {
#ifdef _WIN32
  GTEST_SKIP() << "points HOME at a temporary folder; Windows takes the profile's known folder";
#else
  test::TempDir dir;
  const auto saved_home = platform::env_store::get("HOME");
  platform::env_store::set("HOME", platform::path_text(dir.path()));
  const fs::path config = dir / ".codex" / "config.toml";
  std::string deep = "model = \"old\"\nmodel_providers = ";
  for (int i = 0; i < 100000; ++i) deep += "{ kovrin = ";
  deep += "{ name = \"x\" }";
  for (int i = 0; i < 100000; ++i) deep += " }";
  deep += "\n";
  test::write_file(config, deep);

  std::string applied;
  std::string cleared;
  auto ran = platform::run_on_stack_thread(kWindowsThreadStack, [&] {
    auto apply = config::apply_agent_config("codex", "sk-1", "m");
    applied = apply ? "" : apply.error();
    auto clear = config::clear_agent_config("codex");
    cleared = clear ? "" : clear.error();
  });
  ASSERT_TRUE(ran) << ran.error();
  const std::string refused =
      "修改后的 TOML 无法解析，文件未改动: values nested deeper than 128 levels (line 2, column ";
  EXPECT_TRUE(applied.starts_with(refused)) << applied;
  EXPECT_EQ(cleared, applied);
  EXPECT_EQ(test::read_file(config), deep);
  // Nothing was backed up either, and no .env written.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(config.parent_path())) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);
  if (saved_home) platform::env_store::set("HOME", *saved_home);
#endif
}

}  // namespace
