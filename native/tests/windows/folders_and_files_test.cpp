// Known folders, system error texts and atomic writes, as the Windows implementations give them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <expected>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "platform/atomic_file.hpp"
#include "platform/canonical_path.hpp"
#include "platform/environment.hpp"
#include "platform/file_identity.hpp"
#include "platform/file_removal.hpp"
#include "platform/file_stream.hpp"
#include "platform/file_times.hpp"
#include "platform/folder_listing.hpp"
#include "platform/known_folders.hpp"
#include "platform/os_error.hpp"
#include "platform/path_text.hpp"
#include "platform/whole_file.hpp"
#include "platform/windows/atomic_file_steps.hpp"
#include "platform/windows/system_text.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

// The same folder, in any case, with or without a trailing separator.
std::wstring folder_key(std::wstring text) {
  while (!text.empty() && text.back() == L'\\') text.pop_back();
  for (auto& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

bool same_folder(const std::optional<fs::path>& a, const std::optional<std::string>& b) {
  return a && b && !b->empty() && folder_key(a->wstring()) == folder_key(platform::path_from_text(*b).wstring());
}

// The test process has its own home and roaming folders through the test build's stand-ins:
// these are put aside so that the system's own lookup is seen, then brought back.
class WindowsKnownFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {test::kHomeVariable, test::kRoamingVariable}) {
      saved_.emplace_back(name, platform::env_store::get(name));
      platform::env_store::remove(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) platform::env_store::set(name, *value);
      else platform::env_store::remove(name);
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(WindowsKnownFolders, ProfileRoamingAndTemporaryFolders) {
  EXPECT_TRUE(same_folder(platform::home_dir(), platform::env_store::get("USERPROFILE")));
  EXPECT_TRUE(same_folder(platform::roaming_app_data_dir(), platform::env_store::get("APPDATA")));
  // Taken from TMP, then TEMP; GetTempPathW ends it with a separator.
  const fs::path temp = platform::temp_dir();
  EXPECT_TRUE(temp.wstring().ends_with(L"\\")) << platform::path_text(temp);
  const auto variable = platform::env_store::get("TMP").value_or(platform::env_store::get("TEMP").value_or(""));
  EXPECT_TRUE(same_folder(temp, variable)) << platform::path_text(temp) << " against " << variable;
}

TEST_F(WindowsKnownFolders, TestBuildStandInsReplaceTheLookup) {
  platform::env_store::set(test::kHomeVariable, "C:\\sandbox\\用户");
  platform::env_store::set(test::kRoamingVariable, "");
  EXPECT_EQ(platform::home_dir(), fs::path(L"C:\\sandbox\\\u7528\u6237"));
  EXPECT_EQ(platform::roaming_app_data_dir(), std::nullopt);  // empty: not found
}

TEST(WindowsOsError, SystemMessageWithoutLineEndAndCode) {
  for (int code : {2, 3, 5}) {
    const std::string text = platform::os_error(code).text();
    EXPECT_TRUE(text.ends_with(" (os error " + std::to_string(code) + ")")) << text;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_GT(text.size(), std::string(" (os error 2)").size()) << "no system message";
  }
}

std::size_t entries(const fs::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++count;
  return count;
}

// Through the wide API the texts are UTF-8 whatever the ANSI code page: under 936 (the Chinese
// run) the ANSI text of a message is GBK, and a reason on standard error came out garbled.
TEST(WindowsOsError, SystemTextsAreUtf8InTheUsersLanguage) {
  const std::string error = platform::os_error(ERROR_FILE_NOT_FOUND).message;
  const std::string hresult = platform::hresult_text(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  for (const std::string& text : {error, hresult}) {
    EXPECT_TRUE(base::is_valid_utf8(text)) << text;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  }
  EXPECT_EQ(hresult, "HRESULT 0x80070002 (" + error + ")");
  // The Chinese run's messages are Chinese: not ASCII, and not question marks in their place.
  if (GetACP() == 936) {
    EXPECT_TRUE(std::any_of(error.begin(), error.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        << error;
    EXPECT_EQ(error.find('?'), std::string::npos) << error;
  }
}

TEST(WindowsAtomicFile, WritesNewFilesAndReplacesExistingOnes) {
  test::TempDir dir;
  const auto file = dir / "sub" / "config.json";
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(platform::write_file_atomic(file, "one"));
  EXPECT_EQ(test::read_file(file), "one");
  ASSERT_TRUE(platform::write_file_atomic(file, std::string(3 << 20, 'x')));  // more than one write call
  EXPECT_EQ(test::read_file(file).size(), 3u << 20);
  ASSERT_TRUE(platform::write_file_atomic(file, "中文 three"));
  EXPECT_EQ(test::read_file(file), "中文 three");

  EXPECT_EQ(entries(file.parent_path()), 1u) << "a temporary file was left behind";

  auto missing_folder = platform::write_file_atomic(dir / "absent" / "x", "y");
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(missing_folder.error().code, 3);  // ERROR_PATH_NOT_FOUND
}

// A reading command may run while another command replaces the file it reads: the reader sees
// the old file or the new one, and the replacement does not fail because of it.
TEST(WindowsAtomicFile, ReadersNeverMakeTheReplacementFail) {
  test::TempDir dir;
  const auto file = dir / "settings.json";
  ASSERT_TRUE(platform::write_file_atomic(file, "old"));

  // Our own reader shares deletion: the file is replaced at once and the reader keeps the old.
  auto reader = platform::InputFile::open(file);
  ASSERT_TRUE(reader);
  ASSERT_TRUE(platform::write_file_atomic(file, "new"));
  char buffer[8] = {};
  auto count = reader->read(buffer, sizeof buffer);
  ASSERT_TRUE(count);
  EXPECT_EQ(std::string(buffer, *count), "old");
  EXPECT_EQ(test::read_file(file), "new");

  // A stream of the C runtime does not: the replacement waits until it is closed.
  auto stream = std::make_unique<std::ifstream>(file, std::ios::binary);
  ASSERT_TRUE(stream->is_open());
  std::expected<void, platform::OsError> replaced;
  std::thread writer([&] { replaced = platform::write_file_atomic(file, "newer"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  stream.reset();
  writer.join();
  ASSERT_TRUE(replaced) << replaced.error().text();
  EXPECT_EQ(test::read_file(file), "newer");
}

// The write's own steps, put back after each test that replaced some.
class WindowsAtomicFileSteps : public ::testing::Test {
 protected:
  platform::AtomicWriteSteps saved = platform::atomic_write_steps();
  void TearDown() override { platform::atomic_write_steps() = saved; }
};

BOOL WINAPI disk_full(HANDLE) {
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

BOOL WINAPI close_but_disk_full(HANDLE file) {
  CloseHandle(file);
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

// A flush or a close that fails may have lost what the writes accepted: the write fails with the
// system's error, the old file stays as it was and no temporary file is left.
TEST_F(WindowsAtomicFileSteps, AFailedFlushOrCloseFailsTheWrite) {
  struct Case {
    const char* step;
    void (*arrange)(platform::AtomicWriteSteps&);
  };
  const Case cases[] = {
      {"flush", [](platform::AtomicWriteSteps& steps) { steps.flush = disk_full; }},
      {"close", [](platform::AtomicWriteSteps& steps) { steps.close = close_but_disk_full; }},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const auto file = dir / "config.toml";
    test::write_file(file, "old");
    c.arrange(platform::atomic_write_steps());
    const auto written = platform::write_file_atomic(file, "new");
    platform::atomic_write_steps() = saved;
    ASSERT_FALSE(written) << c.step;
    EXPECT_EQ(written.error().text(), platform::os_error(ERROR_DISK_FULL).text()) << c.step;
    EXPECT_EQ(test::read_file(file), "old") << c.step;
    EXPECT_EQ(entries(dir.path()), 1u) << c.step << ": a temporary file was left behind";
  }
}

// A temporary file of another writer under the name this write drew is neither opened nor
// replaced: the write draws another name.
TEST_F(WindowsAtomicFileSteps, ATemporaryNameInUseIsNeverTaken) {
  test::TempDir dir;
  const auto file = dir / "settings.json";
  const auto others = dir / ".settings.json.tmpfirst";
  test::write_file(others, "another writer's");
  static int drawn;
  drawn = 0;
  platform::atomic_write_steps().unique_part = [] { return std::wstring(drawn++ == 0 ? L"first" : L"second"); };
  const auto written = platform::write_file_atomic(file, "mine");
  ASSERT_TRUE(written) << written.error().text();
  EXPECT_EQ(drawn, 2);
  EXPECT_EQ(test::read_file(file), "mine");
  EXPECT_EQ(test::read_file(others), "another writer's");
  EXPECT_EQ(entries(dir.path()), 2u);
}

// A folder past 260 characters, three names of 100 letters below the temporary folder.
fs::path long_folder(const fs::path& base) {
  return base / std::wstring(100, L'a') / std::wstring(100, L'b') / std::wstring(100, L'c');
}

// Every call of the platform layer that names a file takes a path past 260 characters.
TEST(WindowsLongPaths, FilesPastTheLimitAreWrittenReadListedAndRemoved) {
  test::TempDir dir;
  const fs::path folder = long_folder(dir.path());
  const fs::path file = folder / L"设置 settings.json";
  ASSERT_GT(file.native().size(), 300u);
  ASSERT_TRUE(platform::make_folder(folder));
  auto written = platform::write_file_atomic(file, "one");
  ASSERT_TRUE(written) << written.error().text();
  ASSERT_TRUE(platform::write_file_atomic(file, "two")) << "replaced";
  EXPECT_EQ(platform::read_whole_file(file).value_or("unreadable"), "two");
  auto created = platform::OutputFile::create_new(folder / L"new.txt");
  ASSERT_TRUE(created) << created.error().text();
  ASSERT_TRUE(created->write("new"));
  ASSERT_TRUE(created->close());
  EXPECT_TRUE(platform::file_times(file));
  EXPECT_TRUE(platform::file_identity(file));
  auto canonical = platform::canonical_path(file);
  ASSERT_TRUE(canonical) << canonical.error().text();
  EXPECT_TRUE(canonical->native().starts_with(L"\\\\?\\")) << platform::path_text(*canonical);
  EXPECT_TRUE(canonical->native().ends_with(L"\\设置 settings.json")) << platform::path_text(*canonical);

  auto listed = platform::list_folder(folder);
  ASSERT_TRUE(listed) << listed.error().text();
  std::vector<std::wstring> names;
  for (const auto& entry : *listed) {
    EXPECT_EQ(entry.kind, platform::EntryKind::File);
    names.push_back(entry.path.filename().native());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"new.txt", L"设置 settings.json"}));

  auto removed = platform::remove_file(file);
  ASSERT_TRUE(removed) << removed.error().text();
  EXPECT_EQ(platform::list_folder(folder)->size(), 1u);
  auto tree = platform::remove_tree(dir.path() / std::wstring(100, L'a'));
  ASSERT_TRUE(tree) << tree.error().text();
  EXPECT_EQ(entries(dir.path()), 0u);
}

// A relative path past the limit and one with "/" and ".." are made absolute first, as the
// extended-length form takes no such parts.
TEST(WindowsLongPaths, RelativeAndUnnormalisedPathsReachTheFile) {
  test::TempDir dir;
  const fs::path folder = long_folder(dir.path());
  ASSERT_TRUE(platform::make_folder(folder));
  const std::wstring spelled = folder.native() + L"/x/../file.txt";
  ASSERT_TRUE(platform::write_file_atomic(fs::path(spelled), "text"));
  EXPECT_EQ(platform::read_whole_file(folder / L"file.txt").value_or("unreadable"), "text");
}

// Another program holds the file open without letting it be replaced: the write fails, names
// the file and says that another program is using it; the file stays whole.
TEST(WindowsFileInUse, AWriteRefusedByAnotherProgramNamesTheFile) {
  test::TempDir dir;
  const fs::path file = dir.path() / L"配置 config.toml";
  ASSERT_TRUE(platform::write_file_atomic(file, "old"));
  HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto replaced = platform::write_file_atomic(file, "new");
  const auto created = platform::OutputFile::create(file);
  CloseHandle(held);
  const std::string in_use = platform::path_text(file) + " is in use by another program: ";
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().code, ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(replaced.error().text().starts_with(in_use)) << replaced.error().text();
  ASSERT_FALSE(created);
  EXPECT_TRUE(created.error().text().starts_with(in_use)) << created.error().text();
  EXPECT_EQ(test::read_file(file), "old");
  EXPECT_EQ(entries(dir.path()), 1u) << "a temporary file was left behind";
}

}  // namespace
