// The system's reg program against our registry reads, on HKCU\Environment. These change the
// registry, so they run only where it is thrown away afterwards (scripts/windows-check runs
// them in a fresh wine prefix and says so with MIREVAL_DISPOSABLE_REGISTRY=1).
#include <gtest/gtest.h>

#include "platform/environment.hpp"
#include "platform/registry.hpp"
#include "support/platform_fixtures.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;

// Compares two routes to the same registry values: the reg program, run as a child process with a
// sandboxed environment, writes, queries and deletes, while the platform functions read in this
// process. One test takes a single value through add, overwrite and delete in that order, so each
// step relies on the one before; the other reads a name that is absent from both hives. Where the
// registry must be kept, SetUp skips the test before its body runs. The temporary folder is
// declared before the environment built from its path, and members initialise in that order.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = test::registry_kept_reason()) GTEST_SKIP() << *reason;
  }
  test::Run reg(const std::vector<std::string>& args) { return test::run("reg", args, env); }

  test::TempDir dir;
  platform::Environment env = test::sandbox_env(dir.path());
};

// A Path of 3,000 characters, with variables that must stay unexpanded.
std::string long_path_value() {
  std::string value = "%USERPROFILE%\\AppData\\Roaming\\npm;%LOCALAPPDATA%\\Programs\\Git\\cmd";
  // The start is 65 characters and each entry adds 17 plus its digits, so the loop stops at 3015
  // with folder-152 and the resize cuts that entry to ";C:\T".
  for (int i = 0; value.size() < 3000; ++i) value += ";C:\\Tools\\folder-" + std::to_string(i);
  value.resize(3000);
  // A cut can land on a separator; replacing that character rather than dropping it keeps the
  // length at 3000.
  if (value.back() == '\\' || value.back() == ';') value.back() = 'x';
  return value;
}

TEST_F(Registry, RegAddQueryDeleteKeepsALongExpandablePath) {
  const std::string value = long_path_value();
  ASSERT_EQ(value.size(), 3000u);
  // /f stops reg from asking before it overwrites an existing value.
  auto added = reg({"add", "HKCU\\Environment", "/v", "Path", "/t", "REG_EXPAND_SZ", "/d", value, "/f"});
  ASSERT_EQ(added.exit_code, 0) << added.out << added.err;

  auto read = platform::read_environment_value(platform::RegistryHive::CurrentUser, "Path");
  // Two layers: the outer result says whether the read worked, the inner one whether the value
  // exists.
  ASSERT_TRUE(read);
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ((*read)->type, "REG_EXPAND_SZ");
  EXPECT_EQ((*read)->data, value);

  auto all = platform::read_environment_values(platform::RegistryHive::CurrentUser);
  ASSERT_TRUE(all);
  auto found = std::find_if(all->begin(), all->end(), [](const auto& v) { return v.name == "Path"; });
  ASSERT_NE(found, all->end());
  EXPECT_EQ(found->data, value);

  auto queried = reg({"query", "HKCU\\Environment", "/v", "Path"});
  EXPECT_EQ(queried.exit_code, 0);
  EXPECT_NE(queried.out.find("REG_EXPAND_SZ"), std::string::npos) << queried.out;
  EXPECT_NE(queried.out.find(value), std::string::npos);

  // Writing it again as REG_SZ changes the type; the reads follow.
  ASSERT_EQ(reg({"add", "HKCU\\Environment", "/v", "Path", "/t", "REG_SZ", "/d", "C:\\only", "/f"}).exit_code, 0);
  read = platform::read_environment_value(platform::RegistryHive::CurrentUser, "Path");
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ((*read)->type, "REG_SZ");
  EXPECT_EQ((*read)->data, "C:\\only");

  auto deleted = reg({"delete", "HKCU\\Environment", "/v", "Path", "/f"});
  EXPECT_EQ(deleted.exit_code, 0) << deleted.out << deleted.err;
  // After the delete the read must still succeed, only with nothing inside.
  read = platform::read_environment_value(platform::RegistryHive::CurrentUser, "Path");
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->has_value());
  EXPECT_NE(reg({"query", "HKCU\\Environment", "/v", "Path"}).exit_code, 0);
}

TEST_F(Registry, MissingValuesReadAsNone) {
  auto read = platform::read_environment_value(platform::RegistryHive::CurrentUser, "MIREVAL_NEVER_SET");
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->has_value());
  auto machine = platform::read_environment_value(platform::RegistryHive::LocalMachine, "MIREVAL_NEVER_SET");
  ASSERT_TRUE(machine);
  EXPECT_FALSE(machine->has_value());
}

}  // namespace
