// Points the test process's own home, roaming and temporary folders and the registry store at
// a temporary folder before any test runs, so no test can reach the real ones.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/environment.hpp"
#include "support/test_support.hpp"

namespace {

class SandboxHome : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<mireval::test::TempDir>();
    namespace fs = std::filesystem;
    fs::create_directories(dir_->path() / "home");
    mireval::platform::env_store::set(mireval::test::kHomeVariable, (dir_->path() / "home").string());
    mireval::platform::env_store::set(mireval::test::kRoamingVariable, (dir_->path() / "home" / ".config").string());
    mireval::platform::env_store::set("MIREVAL_REG_STORE", (dir_->path() / "registry.json").string());
  }
  void TearDown() override { dir_.reset(); }

 private:
  std::unique_ptr<mireval::test::TempDir> dir_;
};

[[maybe_unused]] const auto* const kSandbox = ::testing::AddGlobalTestEnvironment(new SandboxHome);

}  // namespace
