#include "platform/whole_file.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

TEST(WholeFile, ReadsEveryPieceAndRefusesAFolder) {
  test::TempDir dir;
  const std::string big(300000, 'x');  // several of the reader's pieces
  for (const std::string& bytes : {std::string(), std::string("a\0b", 3), big}) {
    test::write_file(dir / "f", bytes);
    EXPECT_EQ(platform::read_whole_file(dir / "f"), bytes);
  }
  auto folder = platform::read_whole_file(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().text(), platform::os_error(std::make_error_code(std::errc::is_a_directory)).text());
  EXPECT_FALSE(platform::read_whole_file(dir / "missing"));
}

TEST(WholeFile, MakesTheFolderAndSaysWhichStepOfAJsonWriteFailed) {
  test::TempDir dir;
  test::write_file(dir / "plain", "x");
  const nlohmann::json bad_text = {{"k", "\xff"}};
  struct Case {
    const char* name;
    fs::path file;
    nlohmann::json value;
    bool replace_invalid_utf8;
    std::optional<platform::JsonWriteStep> failed;  // none: written
    const char* written;
  };
  const Case cases[] = {
      {"new folders on the way",
       dir / "a" / "b" / "c.json",
       {{"z", 1}, {"a", {1, 2}}},
       false,
       std::nullopt,
       "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"z\": 1\n}"},
      {"invalid UTF-8 replaced", dir / "r.json", bad_text, true, std::nullopt, "{\n  \"k\": \"\xEF\xBF\xBD\"\n}"},
      {"invalid UTF-8 refused", dir / "s.json", bad_text, false, platform::JsonWriteStep::Serialize, ""},
      {"a file where the folder goes", dir / "plain" / "x.json", {}, false, platform::JsonWriteStep::MakeFolder, ""},
  };
  for (const auto& c : cases) {
    const platform::JsonWriteOptions options{.replace_invalid_utf8 = c.replace_invalid_utf8, .file = {}};
    auto result = platform::write_json_file(c.file, c.value, options);
    if (!c.failed) {
      ASSERT_TRUE(result) << c.name << ": " << result.error().text;
      EXPECT_EQ(test::read_file(c.file), c.written) << c.name;
      continue;
    }
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().step, *c.failed) << c.name;
    EXPECT_FALSE(result.error().text.empty()) << c.name;
  }
  EXPECT_FALSE(fs::exists(dir / "s.json"));
  // The library's own prefix is not part of the message.
  auto refused = platform::write_json_file(dir / "s.json", bad_text);
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().text.starts_with("[json.exception."));
}

}  // namespace
