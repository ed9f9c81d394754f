#include <gtest/gtest.h>

#include <filesystem>

#include "base/ascii_case.hpp"
#include "installer/downloader/download_installer.hpp"
#include "platform/authenticode.hpp"
#include "platform/environment.hpp"
#include "platform/os_error.hpp"
#include "platform/path_text.hpp"
#include "platform/sha256.hpp"
#include "support/local_http_server.hpp"
#include "support/platform_fixtures.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace mireval;
using namespace std::chrono_literals;
using installer::download_installer;
using installer::git_installer_sources;
using test::reply;

const std::string kVersion = "2.54.0";
const std::string kFile = "Git-2.54.0-64-bit.exe";
const std::string kMirrorPath = "/mirror/git-for-windows/v2.54.0.windows.1/Git-2.54.0-64-bit.exe";
const std::string kOfficialPath =
    "/official/git-for-windows/git/releases/download/v2.54.0.windows.1/Git-2.54.0-64-bit.exe";
const std::string kGenuine = "MZ genuine installer bytes";

// Where Authenticode is checked (Windows), a genuine installer must also carry a valid signature.
// No file these tests serve has one, so what is accepted elsewhere is refused there.
const bool kSignatureRequired = mireval::platform::authenticode_available();
// Windows names the cause after it.
const std::string kUnsigned = "Installer verification failed for " + kFile + ": no valid Authenticode signature";
const char* const kNeedsASignedFile =
    "accepting an installer here needs a valid Authenticode signature, and no test file has one";

std::string sha256_of(const std::string& bytes) {
  test::TempDir dir;
  test::write_file(dir / "f", bytes);
  return platform::sha256_file_hex(dir / "f").value();
}

class DownloadInstaller : public ::testing::Test {
 protected:
  void SetUp() override {
    set("no_proxy", "127.0.0.1,localhost");
    set("MIREVAL_INSTALLER_MIRROR_URL", server.url("/mirror"));
    set("MIREVAL_GIT_OFFICIAL_URL", server.url("/official"));
    set("MIREVAL_INSTALLER_TIMEOUT_S", "1");
    set("MIREVAL_GIT_INSTALLER_SHA256", sha256_of(kGenuine));
  }
  void TearDown() override {
    for (const auto& name : names_) platform::env_store::remove(name);
  }
  void set(const std::string& name, const std::string& value) {
    platform::env_store::set(name, value);
    names_.push_back(name);
  }

  std::expected<fs::path, std::string> download() {
    return download_installer(git_installer_sources(kVersion), cache());
  }
  fs::path cache() const { return dir.path() / "cache"; }
  fs::path target() const { return cache() / kFile; }
  fs::path partial() const { return cache() / (kFile + ".part"); }

  // The genuine bytes are the cached installer; where a signature is required the unsigned
  // download is refused instead, and nothing stays in the cache.
  void expect_genuine(const std::expected<fs::path, std::string>& path) const {
    if (kSignatureRequired) {
      ASSERT_FALSE(path);
      EXPECT_TRUE(path.error().starts_with(kUnsigned)) << path.error();
      EXPECT_FALSE(fs::exists(target()));
      return;
    }
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, target());
    EXPECT_EQ(test::read_file(target()), kGenuine);
  }

  test::TempDir dir;
  test::LocalHttpServer server;

 private:
  std::vector<std::string> names_;
};

TEST(InstallerSources, MirrorFirstOfficialSecond) {
  struct Case {
    installer::InstallerSources sources;
    std::string primary, fallback, file_name, signer;
  };
  const Case cases[] = {
      {git_installer_sources("2.54.0"),
       "https://mirrors.huaweicloud.com/git-for-windows/v2.54.0.windows.1/Git-2.54.0-64-bit.exe",
       "https://github.com/git-for-windows/git/releases/download/v2.54.0.windows.1/Git-2.54.0-64-bit.exe",
       "Git-2.54.0-64-bit.exe", "Johannes Schindelin"},
      {installer::node_installer_sources("22.14.0"),
       "https://mirrors.huaweicloud.com/nodejs/v22.14.0/node-v22.14.0-x64.msi",
       "https://nodejs.org/dist/v22.14.0/node-v22.14.0-x64.msi", "node-v22.14.0-x64.msi", "OpenJS Foundation"},
      {installer::python_installer_sources("3.13.13"),
       "https://mirrors.huaweicloud.com/python/3.13.13/python-3.13.13-amd64.exe",
       "https://www.python.org/ftp/python/3.13.13/python-3.13.13-amd64.exe", "python-3.13.13-amd64.exe",
       "Python Software Foundation"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.sources.primary_url, c.primary);
    EXPECT_EQ(c.sources.fallback_url, c.fallback);
    EXPECT_EQ(c.sources.file_name, c.file_name);
    EXPECT_EQ(c.sources.trust.signer, c.signer);
    EXPECT_EQ(c.sources.trust.sha256, "") << "no pin unless the build sets one";
  }
  EXPECT_EQ(installer::installer_request_headers(), (platform::HttpHeaders{{"Accept-Encoding", "identity"}}));
}

TEST_F(DownloadInstaller, TakesTheMirrorWhenItServes) {
  if (kSignatureRequired) GTEST_SKIP() << kNeedsASignedFile;
  server.route(kMirrorPath, reply(200, kGenuine));
  auto path = download();
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, target());
  EXPECT_EQ(test::read_file(target()), kGenuine);
  EXPECT_FALSE(fs::exists(partial()));
  EXPECT_EQ(server.count(kOfficialPath), 0);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("accept-encoding"), "identity");
}

// Every failure of the mirror, a transfer's or verification's, hands over to the official site.
TEST_F(DownloadInstaller, FallsBackToTheOfficialSiteOrNamesItsError) {
  const std::string official = server.url(kOfficialPath);
  auto all_failed = [&](const std::string& last) {
    return "Failed to download " + kFile + " from all sources. Last error: " + last;
  };
  const auto genuine = reply(200, kGenuine);
  const auto cut = reply(200, kGenuine).announce_length(kGenuine.size() + 90);
  const auto to_file = reply(302).header("Location", "file:///etc/passwd");
  const auto tampered = reply(200, "MZ tampered");
  const std::string mismatch = "Installer verification failed for " + kFile + ": SHA-256 mismatch";
  struct Case {
    std::string name;
    test::ScriptedResponse mirror, official;
    std::string expected_error;  // empty: the genuine file is in the cache; else its prefix
  };
  const Case cases[] = {
      {"mirror 404", reply(404, "not here"), genuine, ""},
      {"mirror stalls in the body", reply(200, kGenuine).stall_body(5s), genuine, ""},
      {"mirror stalls before its head", reply(200, kGenuine).stall_head(5s), genuine, ""},
      {"mirror cuts the body short", cut, genuine, ""},
      {"mirror redirects to a file: address", to_file, genuine, ""},
      {"mirror redirects within http", reply(301).header("Location", kOfficialPath), reply(200, kGenuine), ""},
      {"both 404", reply(404), reply(404), all_failed("HTTP 404 Not Found for " + official)},
      {"unknown status", reply(404), reply(599), all_failed("HTTP 599 <unknown status code> for " + official)},
      {"official cut short", reply(500), cut,
       all_failed("Failed to read response body: transfer closed with 90 bytes remaining to read")},
      {"official stalls in the body", reply(500), reply(200, kGenuine).stall_body(5s),
       all_failed("Failed to read response body: Operation timed out after")},
      {"official refused by redirect", reply(404), to_file, all_failed("HTTP request failed for " + official + ": ")},
      {"tampered mirror, genuine official", tampered, genuine, ""},
      {"both tampered", tampered, reply(200, "MZ also tampered"), mismatch},
      {"tampered mirror, official down", tampered, reply(404), mismatch},
      {"mirror down, tampered official", reply(404), tampered, mismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.route(kMirrorPath, c.mirror);
    server.route(kOfficialPath, c.official);
    fs::remove_all(cache());
    auto path = download();
    if (c.expected_error.empty()) {
      expect_genuine(path);
    } else {
      ASSERT_FALSE(path);
      EXPECT_EQ(path.error().substr(0, c.expected_error.size()), c.expected_error) << path.error();
      EXPECT_FALSE(fs::exists(target())) << "nothing unverified stays in the cache";
    }
    EXPECT_FALSE(fs::exists(partial())) << "a partial file never outlives its attempt";
  }
}

TEST_F(DownloadInstaller, UsesAGenuineCachedFileWithoutAnyRequest) {
  if (kSignatureRequired) GTEST_SKIP() << kNeedsASignedFile;
  test::write_file(target(), kGenuine);
  auto path = download();
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, target());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadInstaller, FetchesAgainACachedFileThatFailsVerification) {
  test::write_file(target(), "truncated");
  server.route(kMirrorPath, reply(200, kGenuine));
  expect_genuine(download());
  EXPECT_EQ(server.count(kMirrorPath), 1);
}

TEST_F(DownloadInstaller, AnEmptyGenuineFileIsCachedAndReused) {
  if (kSignatureRequired) GTEST_SKIP() << kNeedsASignedFile;
  set("MIREVAL_GIT_INSTALLER_SHA256", sha256_of(""));
  server.route(kMirrorPath, reply(200, ""));
  ASSERT_TRUE(download());
  ASSERT_TRUE(download());
  EXPECT_EQ(test::read_file(target()), "");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(DownloadInstaller, ReplacesOrRemovesAStalePartialFile) {
  test::write_file(partial(), "left by an interrupted run, longer than the installer itself");
  server.route(kMirrorPath, reply(200, kGenuine));
  expect_genuine(download());
  EXPECT_FALSE(fs::exists(partial()));

  fs::remove(target());
  test::write_file(partial(), "stale");
  server.route(kMirrorPath, reply(404));
  server.route(kOfficialPath, reply(404));
  ASSERT_FALSE(download());
  EXPECT_FALSE(fs::exists(partial())) << "deleted even though no attempt opened it";
}

TEST_F(DownloadInstaller, PinIsCaseInsensitiveHex) {
  if (kSignatureRequired) GTEST_SKIP() << kNeedsASignedFile;
  const std::string pin = base::ascii_upper(sha256_of(kGenuine));
  set("MIREVAL_GIT_INSTALLER_SHA256", pin);
  server.route(kMirrorPath, reply(200, kGenuine));
  EXPECT_TRUE(download());
}

TEST_F(DownloadInstaller, WithoutAPinOnlyAuthenticodeCanAcceptAnInstaller) {
  set("MIREVAL_GIT_INSTALLER_SHA256", "");
  test::write_file(target(), kGenuine);
  server.route(kMirrorPath, reply(200, kGenuine));
  auto path = download();
  ASSERT_FALSE(path);
  if (kSignatureRequired) {
    // The signature alone decides: the unsigned cached file is dropped and fetched anew, in vain.
    EXPECT_TRUE(path.error().starts_with(kUnsigned)) << path.error();
    EXPECT_EQ(server.count(kMirrorPath), 1);
    EXPECT_FALSE(fs::exists(target()));
  } else {
    EXPECT_EQ(path.error(), "Installer verification failed for " + kFile + ": no pinned SHA-256 on this platform");
    EXPECT_TRUE(server.requests().empty()) << "nothing is fetched that could not be accepted";
  }
}

TEST_F(DownloadInstaller, CacheFolderThatCannotBeCreated) {
  test::write_file(dir / "blocker", "a file where a folder should be");
  auto path = download_installer(git_installer_sources(kVersion), dir / "blocker" / "cache");
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error(), "Failed to create cache directory: " +
                              platform::os_error(std::make_error_code(std::errc::not_a_directory)).text());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadInstaller, APartialFileThatCannotBeCreatedFailsTheAttempt) {
  fs::create_directories(partial() / "occupied");
  server.route(kMirrorPath, reply(200, kGenuine));
  server.route(kOfficialPath, reply(200, kGenuine));
  auto path = download();
  ASSERT_FALSE(path);
  const std::string prefix = "Failed to download " + kFile + " from all sources. Last error: Failed to create file " +
                             platform::path_text(partial()) + ": ";
  EXPECT_EQ(path.error().substr(0, prefix.size()), prefix) << path.error();
  EXPECT_EQ(server.count(kOfficialPath), 1);
}

// A folder where the cached installer belongs could never receive the download: the error
// comes at once, with nothing fetched and no partial file left.
TEST_F(DownloadInstaller, AFolderInTheCachedInstallersPlaceFailsAtOnce) {
  fs::create_directories(target() / "occupied");
  server.route(kMirrorPath, reply(200, kGenuine));
  auto path = download();
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error(), "Failed to move completed download " + platform::path_text(partial()) + " to " +
                              platform::path_text(target()) + ": " + platform::folder_in_the_way_error().text());
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(fs::exists(partial()));
}

// A link or a hard link planted under the partial file's name is replaced: the download never
// writes into the file it leads to.
TEST_F(DownloadInstaller, APlantedPartialFileIsNeverWrittenThrough) {
  if (kSignatureRequired) GTEST_SKIP() << kNeedsASignedFile;
  const fs::path victim = dir / "victim";
  server.route(kMirrorPath, reply(200, kGenuine));
  struct Plant {
    const char* name;
    void (*make)(const fs::path& victim, const fs::path& link);
  };
  const Plant plants[] = {
      {"symbolic link", [](const fs::path& v, const fs::path& l) { test::make_symlink(v, l); }},
      {"hard link", [](const fs::path& v, const fs::path& l) { fs::create_hard_link(v, l); }},
  };
  for (const auto& plant : plants) {
    SCOPED_TRACE(plant.name);
    if (std::string(plant.name) == "symbolic link" && test::no_symlinks_reason()) continue;
    fs::remove_all(cache());
    fs::create_directories(cache());
    test::write_file(victim, "precious");
    plant.make(victim, partial());
    expect_genuine(download());
    EXPECT_EQ(test::read_file(victim), "precious");
  }
}

}  // namespace
