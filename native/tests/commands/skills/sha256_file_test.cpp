#include "commands/skills/sha256_file.hpp"

#include <gtest/gtest.h>

#include "support/platform_fixtures.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;

TEST(Sha256File, DigestsFilesOfEverySize) {
  test::TempDir dir;
  struct Case {
    std::string content;
    std::string digest;
  };
  const std::vector<Case> cases{
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Many 8192-byte pieces and a short last one.
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    test::write_file(dir / "f", c.content);
    EXPECT_EQ(skills::sha256_file(dir / "f"), c.digest) << c.content.size();
  }
}

TEST(Sha256File, ReportsAFileThatCannotBeOpened) {
  test::TempDir dir;
  auto digest = skills::sha256_file(dir / "missing");
  ASSERT_FALSE(digest);
  EXPECT_EQ(digest.error(), "Failed to open download: " + test::not_found_text());
}

}  // namespace
