// What the product hands to other programs on Windows, received by a recorder of its arguments
// (programs/record_args) in their place: an address for the browser registered for http and
// https, and an update package for msiexec or as the setup program it is.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/path_text.hpp"
#include "platform/system_open.hpp"
#include "platform/update_package.hpp"
#include "support/platform_fixtures.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using Json = nlohmann::json;

fs::path recorder() { return test::bin_dir() / "test-programs" / "record-args.exe"; }

// The argument lists the recorder at `program` was started with, once it has been started
// `count` times (within 20 s).
std::vector<Json> calls_of(const fs::path& program, std::size_t count = 1) {
  fs::path log = program;
  log += ".calls";
  std::vector<Json> calls;
  for (int i = 0; i < 400 && calls.size() < count; ++i) {
    calls.clear();
    std::error_code ec;
    if (fs::exists(log, ec)) {
      std::istringstream lines(test::read_file(log));
      for (std::string line; std::getline(lines, line);) calls.push_back(Json::parse(line));
    }
    if (calls.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return calls;
}

// The browser of the session, registered for http and https in the classes of the machine
// (wine takes none of the user's), put back afterwards.
class SystemBrowser : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path browser = dir.path() / platform::path_from_text("浏览器") / "browser.exe";
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved;

  void SetUp() override {
    if (auto reason = test::registry_kept_reason()) GTEST_SKIP() << *reason;
    fs::create_directories(browser.parent_path());
    fs::copy_file(recorder(), browser);
    const std::wstring command = L"\"" + browser.wstring() + L"\" \"%1\"";
    for (const wchar_t* scheme : {L"http", L"https"}) {
      const std::wstring key = std::wstring(L"Software\\Classes\\") + scheme + L"\\shell\\open\\command";
      saved.emplace_back(key, read_default(key));
      write_default(key, command);
    }
  }
  void TearDown() override {
    for (const auto& [key, value] : saved) {
      if (value) write_default(key, *value);
    }
  }

  static std::optional<std::wstring> read_default(const std::wstring& key) {
    wchar_t value[2048];
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                     nullptr, value, &size) != ERROR_SUCCESS)
      return std::nullopt;
    return std::wstring(value);
  }
  static void write_default(const std::wstring& key, const std::wstring& value) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ, value.c_str(),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
};

TEST_F(SystemBrowser, AnAddressReachesTheBrowserWhole) {
  const std::string addresses[] = {
      "https://example.com/shop?item=1&from=account",
      "http://127.0.0.1:8080/路径/a%20b#top",
  };
  for (const auto& address : addresses) {
    auto opened = platform::open_with_system_handler(address);
    ASSERT_TRUE(opened) << address << ": " << opened.error().text();
  }
  // Each address starts a browser of its own: they may record in either order.
  auto calls = calls_of(browser, std::size(addresses));
  std::vector<Json> wanted;
  for (const auto& address : addresses) wanted.push_back(Json::array({address}));
  std::sort(calls.begin(), calls.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(calls, wanted);
}

// An MSI goes to msiexec, found on PATH, with the package saved in the temporary folder; a setup
// program is started itself; anything else is refused before anything is started.
TEST(UpdateHandOver, ThePackageGoesToItsInstaller) {
  test::TempDir dir;
  const fs::path fakes = dir / "fakes";
  fs::create_directories(fakes);
  fs::copy_file(recorder(), fakes / "msiexec.exe");
  const auto saved_path = platform::env_store::get("PATH");
  platform::env_store::set("PATH", platform::path_text(fakes) + ";" + saved_path.value_or(""));

  const std::string msi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "an MSI package";
  auto handed = platform::hand_over_update_package(msi);
  ASSERT_TRUE(handed) << handed.error();
  const auto msiexec_calls = calls_of(fakes / "msiexec.exe");
  ASSERT_EQ(msiexec_calls.size(), 1u);
  const Json& args = msiexec_calls.front();
  ASSERT_EQ(args.size(), 4u) << args;
  EXPECT_EQ(args[0], "/i");
  EXPECT_EQ(args[2], "/passive");
  EXPECT_EQ(args[3], "MIREVAL_RELAUNCH=1");
  const fs::path saved_package = platform::path_from_text(args[1].get<std::string>());
  EXPECT_EQ(saved_package.extension(), ".msi");
  EXPECT_EQ(test::read_file(saved_package), msi);

  // The recorder itself is a setup program: an executable.
  auto setup = platform::hand_over_update_package(test::read_file(recorder()));
  ASSERT_TRUE(setup) << setup.error();
  const fs::path setup_file =
      platform::temp_dir() / ("mireval-update-" + std::to_string(GetCurrentProcessId()) + ".exe");
  EXPECT_EQ(calls_of(setup_file), (std::vector<Json>{Json::array({"/passive", "/relaunch"})}));

  EXPECT_EQ(platform::hand_over_update_package("a text file").error(),
            "the update package is neither an MSI nor a setup program");
  platform::env_store::set("PATH", saved_path.value_or(""));
  for (const auto& leftover : {saved_package, setup_file}) {
    std::error_code ec;
    fs::remove(leftover, ec);
    fs::path calls = leftover;
    fs::remove(calls += ".calls", ec);
  }
}

}  // namespace
