// The file lock that makes skill installs into one folder take turns: between threads of one
// process, and between processes.
#include "platform/file_lock.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/path_text.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

TEST(FileLock, ASecondLockWaitsUntilTheFirstIsGivenUp) {
  test::TempDir dir;
  const fs::path path = dir / "target.lock";
  auto held = platform::FileLock::acquire(path);
  ASSERT_TRUE(held) << held.error().text();
  std::optional<platform::FileLock> first(std::move(*held));

  std::mutex mutex;
  std::condition_variable changed;
  bool waiting = false, acquired = false;
  std::thread second([&] {
    auto lock = platform::FileLock::acquire(path, [&] {
      std::lock_guard guard(mutex);
      waiting = true;
      changed.notify_all();
    });
    std::lock_guard guard(mutex);
    acquired = lock.has_value();
    changed.notify_all();
  });
  {
    std::unique_lock guard(mutex);
    changed.wait(guard, [&] { return waiting || acquired; });
    EXPECT_TRUE(waiting);
    EXPECT_FALSE(acquired);
  }
  EXPECT_FALSE(platform::FileLock::try_acquire(path).value().has_value());
  first.reset();
  second.join();
  EXPECT_TRUE(acquired);
  EXPECT_TRUE(fs::exists(path)) << "the lock file stays for the next one";
}

TEST(FileLock, AnotherProcessSeesTheLock) {
  test::TempDir dir;
  const fs::path path = dir / "target.lock";
  const platform::Environment env = test::sandbox_env(dir.path());
  auto free_elsewhere = [&] {
    const auto args = nlohmann::json{{"path", platform::path_text(path)}}.dump();
    return test::run(platform::path_text(test::bin_dir() / "test-invoke"), {"test_file_lock_free", args}, env).out;
  };
  {
    auto lock = platform::FileLock::acquire(path);
    ASSERT_TRUE(lock) << lock.error().text();
    EXPECT_EQ(free_elsewhere(), "ok false\n");
  }
  EXPECT_EQ(free_elsewhere(), "ok true\n");
}

}  // namespace
