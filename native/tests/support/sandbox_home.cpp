// Points the test process's own home, roaming (on Windows also local) and temporary folders and
// the registry store at a temporary folder before any test runs, so no test can reach the real
// ones.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "support/test_support.hpp"

namespace {

class SandboxHome : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<mireval::test::TempDir>();
    namespace fs = std::filesystem;
    fs::create_directories(dir_->path() / "home");
    mireval::platform::env_store::set(mireval::test::kHomeVariable,
                                      mireval::platform::path_text(dir_->path() / "home"));
    mireval::platform::env_store::set(mireval::test::kRoamingVariable,
                                      mireval::platform::path_text(dir_->path() / "home" / ".config"));
#ifdef _WIN32
    mireval::platform::env_store::set(mireval::test::kLocalVariable,
                                      mireval::platform::path_text(dir_->path() / "home" / "AppData" / "Local"));
#endif
    mireval::platform::env_store::set("MIREVAL_REG_STORE",
                                      mireval::platform::path_text(dir_->path() / "registry.json"));
  }
  void TearDown() override { dir_.reset(); }

 private:
  std::unique_ptr<mireval::test::TempDir> dir_;
};

[[maybe_unused]] const auto* const kSandbox = ::testing::AddGlobalTestEnvironment(new SandboxHome);

}  // namespace
