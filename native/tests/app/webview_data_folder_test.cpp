// The web view's data folder: its one move from the roaming to the local application data.
#include <gtest/gtest.h>

#include "app/webview_data_folder.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

// settle_data_folder returns the folder to use and moves the earlier one only if the wanted one
// does not exist yet. Each case checks the answer and then where the page's state really lies, so
// a wrong answer and a lost file are both noticed.
TEST(WebviewDataFolder, AnEarlierFolderMovesOnceAndNeverOverAnother) {
  struct Case {
    const char* what;
    bool earlier_exists;
    bool wanted_exists;
    bool wanted_parent_is_a_file;  // the move cannot succeed
    const char* answer;            // "earlier" or "wanted"
    const char* marker_in;         // where the earlier folder's file ends up ("" when it had none)
  };
  const Case cases[] = {
      {"only the earlier folder", true, false, false, "wanted", "wanted"},
      {"both folders", true, true, false, "wanted", "earlier"},
      {"neither folder", false, false, false, "wanted", ""},
      {"a move that fails", true, false, true, "earlier", "earlier"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const fs::path earlier = dir / "roaming" / "com.quillfen.app";
    const fs::path wanted = dir / "local" / "com.quillfen.app";
    if (c.earlier_exists) test::write_file(earlier / "Local Storage" / "leveldb", "the page's state");
    if (c.wanted_exists) test::write_file(wanted / "other", "kept");
    // With a plain file named "local" in the way, the folder "local/com.quillfen.app" cannot be
    // created. The move fails, and the earlier folder has to be answered with its content intact.
    if (c.wanted_parent_is_a_file) test::write_file(dir / "local", "not a folder");

    const fs::path answer = app::settle_data_folder(earlier, wanted);
    EXPECT_EQ(answer, std::string(c.answer) == "wanted" ? wanted : earlier) << c.what;
    // Only a completed move takes the earlier folder away. When both exist, the wanted one is
    // answered but the earlier one stays beside it.
    if (c.earlier_exists && !c.wanted_exists && answer == wanted) {
      EXPECT_FALSE(fs::exists(earlier)) << c.what;
    }
    // With neither folder there is no file to look for.
    if (std::string(c.marker_in).empty()) continue;
    const fs::path holder = std::string(c.marker_in) == "wanted" ? wanted : earlier;
    EXPECT_EQ(test::read_file(holder / "Local Storage" / "leveldb"), "the page's state") << c.what;
    if (c.wanted_exists) {
      EXPECT_EQ(test::read_file(wanted / "other"), "kept") << c.what;
    }
  }
}

// The wanted folder exists whenever the earlier one does if both are the same path, so nothing may
// be moved or removed.
TEST(WebviewDataFolder, OneFolderForBothStaysWhereItIs) {
  test::TempDir dir;
  test::write_file(dir / "app" / "state", "x");
  EXPECT_EQ(app::settle_data_folder(dir / "app", dir / "app"), dir / "app");
  EXPECT_EQ(test::read_file(dir / "app" / "state"), "x");
}

}  // namespace
