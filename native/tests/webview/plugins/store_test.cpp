/*
 * Checks the key-value store that the page uses, from its commands down to the JSON files in a
 * temporary data folder. load answers a resource id that the other commands take, get_store finds
 * the id of a store already open, and closing the resource forgets it. Changes stay in memory
 * until save, so the tests compare the store's answers with the file on disk, and sometimes change
 * the file behind the store's back. The helpers value and refusal unwrap an answer and fail the
 * test when it is of the other kind.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/path_text.hpp"
#include "support/platform_fixtures.hpp"
#include "support/test_support.hpp"
#include "webview/plugins/plugin_fixture.hpp"
#include "webview/plugins/store.hpp"

namespace {

using namespace mireval;
using namespace mireval::webview;
namespace fs = std::filesystem;

class StorePluginTest : public test::PluginFixture {
 protected:
  StorePluginTest() { bridge_.plugins().add(std::make_unique<StorePlugin>(data_)); }

  // The answer's value; the test fails when the call was rejected.
  Json value(const std::string& command, const Json& payload) {
    const Json answer = Json::parse(invoke("plugin:store|" + command, payload));
    EXPECT_TRUE(answer["ok"].get<bool>()) << command << " " << payload.dump() << ": " << answer.dump();
    return answer["value"];
  }

  // The rejection text of a call that must fail.
  std::string refusal(const std::string& command, const Json& payload) {
    const Json answer = Json::parse(invoke("plugin:store|" + command, payload));
    EXPECT_FALSE(answer["ok"].get<bool>()) << command << " " << payload.dump();
    // Falls back to an empty text, so a call that wrongly succeeded is reported by the
    // expectations instead of throwing on the missing key.
    return answer.value("error", "");
  }

  // Must stay above data_, which is built from it; both are ready when the constructor hands data_
  // to the plug-in.
  test::TempDir home_;
  fs::path data_ = home_ / ".kovrin-agent";
};

TEST_F(StorePluginTest, KeepsEntriesInMemoryUntilSavedAndReadsThemBackWhenLoadedAfresh) {
  const Json rid = value("load", {{"path", "prefs/ui.json"}, {"options", {{"defaults", {{"theme", "light"}}}}}});
  // Different spellings of one path, with "./", a doubled slash or a backslash, must lead to the
  // same store. Two stores on one file could overwrite each other's entries.
  EXPECT_EQ(value("load", {{"path", "./prefs//ui.json"}}), rid);
  EXPECT_EQ(value("get_store", {{"path", "prefs\\ui.json"}}), rid);
  EXPECT_EQ(value("get_store", {{"path", "other.json"}}), Json(nullptr));

  EXPECT_EQ(value("get", {{"rid", rid}, {"key", "theme"}}), "light");
  EXPECT_EQ(value("set", {{"rid", rid}, {"key", "窗口"}, {"value", {{"width", 1200}}}}), Json(nullptr));
  EXPECT_EQ(value("set", {{"rid", rid}, {"key", "empty"}, {"value", nullptr}}), Json(nullptr));
  // A stored null counts as an entry. get answers null for it and for a missing key alike, so only
  // has can tell them apart.
  EXPECT_EQ(value("has", {{"rid", rid}, {"key", "empty"}}), true);
  EXPECT_EQ(value("get", {{"rid", rid}, {"key", "missing"}}), Json(nullptr));
  // Keys keep the order in which they were added, defaults first; sorted order would put "empty"
  // ahead of "theme".
  EXPECT_EQ(value("keys", {{"rid", rid}}), Json::parse(R"(["theme","窗口","empty"])"));
  EXPECT_EQ(value("values", {{"rid", rid}}), Json::parse(R"(["light",{"width":1200},null])"));
  // The answer says whether there was an entry to delete, hence true and then false.
  EXPECT_EQ(value("delete", {{"rid", rid}, {"key", "empty"}}), true);
  EXPECT_EQ(value("delete", {{"rid", rid}, {"key", "empty"}}), false);
  EXPECT_EQ(value("entries", {{"rid", rid}}), Json::parse(R"([["theme","light"],["窗口",{"width":1200}]])"));
  EXPECT_EQ(value("length", {{"rid", rid}}), 2);
  EXPECT_FALSE(fs::exists(data_ / "prefs" / "ui.json"));

  EXPECT_EQ(value("save", {{"rid", rid}}), Json(nullptr));
  // The file is indented by two spaces, keeps the entry order, leaves non-ASCII text unescaped and
  // has no final line break.
  EXPECT_EQ(test::read_file(data_ / "prefs" / "ui.json"),
            "{\n  \"theme\": \"light\",\n  \"窗口\": {\n    \"width\": 1200\n  }\n}");

  value("clear", {{"rid", rid}});
  EXPECT_EQ(value("length", {{"rid", rid}}), 0);
  // clear leaves nothing, while reset returns to the defaults given at load, here the single theme
  // entry.
  value("reset", {{"rid", rid}});
  EXPECT_EQ(value("entries", {{"rid", rid}}), Json::parse(R"([["theme","light"]])"));

  // Loaded afresh, the store reads what was saved, not what was changed since.
  invoke("plugin:resources|close", {{"rid", rid}});
  // The saved file has two entries although memory held one, so closing did not save. The new
  // default "other" is absent: once a file exists, its content is used without merging the
  // defaults in.
  const Json again = value("load", {{"path", "prefs/ui.json"}, {"options", {{"defaults", {{"other", 1}}}}}});
  EXPECT_EQ(value("keys", {{"rid", again}}), Json::parse(R"(["theme","窗口"])"));
}

TEST_F(StorePluginTest, ReloadReadsTheFileAgainAndAClosedStoreIsForgotten) {
  // The file does not exist yet, and loading it still succeeds with an empty store.
  const Json rid = value("load", {{"path", "a.json"}});
  test::write_file(data_ / "a.json", R"({"count": 3})");
  EXPECT_EQ(value("get", {{"rid", rid}, {"key", "count"}}), Json(nullptr));
  value("reload", {{"rid", rid}});
  EXPECT_EQ(value("get", {{"rid", rid}, {"key", "count"}}), 3);

  EXPECT_EQ(invoke("plugin:resources|close", {{"rid", rid}}), R"({"ok":true,"value":null})");
  EXPECT_EQ(value("get_store", {{"path", "a.json"}}), Json(nullptr));
  EXPECT_EQ(refusal("get", {{"rid", rid}, {"key", "count"}}), "resource id " + rid.dump() + " is invalid");
  // The same path gets a new id after closing, so an old id held by the page cannot reach the new
  // store.
  EXPECT_NE(value("load", {{"path", "a.json"}}), rid);
}

TEST_F(StorePluginTest, RefusesNamesThatLeaveTheDataFolder) {
  fs::create_directories(data_);
  // Backslashes count as separators and a colon is refused on every platform. "", "./" and "a/.."
  // are refused too, as they name the folder itself and no file in it.
  for (const std::string path : {"", "/etc/passwd", "\\x.json", "../x.json", "a/../../x.json", "a\\..\\..\\x.json",
                                 "..", "C:\\x.json", "x.json:stream", "./", "a/.."}) {
    EXPECT_EQ(refusal("load", {{"path", path}}), "the store path \"" + path + "\" leaves the application data folder")
        << path;
  }
  EXPECT_EQ(refusal("load", {{"path", 5}}), "invalid args `path` for command `load`: expected a string");
  EXPECT_EQ(refusal("set", {{"rid", value("load", {{"path", "b.json"}})}, {"key", "k"}}),
            "invalid args `value` for command `set`: command set missing required key value");

  // Skipping leaves the test at once, so the part that needs symbolic links comes last.
  if (auto why = test::no_symlinks_reason()) GTEST_SKIP() << *why;
  // The link points to the parent of the data folder. "out/x.json" looks fine as text, so the
  // refusal must come from resolving the path on disk.
  fs::create_directory_symlink(home_.path(), data_ / "out");
  EXPECT_EQ(refusal("load", {{"path", "out/x.json"}}),
            "the store path \"out/x.json\" leaves the application data folder");
}

TEST_F(StorePluginTest, AFileThatHoldsNoObjectIsAnErrorAndIsNeverOverwritten) {
  // The third text is an empty object behind a byte order mark, and even that is refused.
  for (const std::string text : {"[1, 2]", "not json", "\xEF\xBB\xBF{}", "\"text\""}) {
    test::write_file(data_ / "bad.json", text);
    EXPECT_EQ(refusal("load", {{"path", "bad.json"}}),
              "the store file " + platform::path_text(data_ / "bad.json") + " does not hold a JSON object");
    EXPECT_EQ(test::read_file(data_ / "bad.json"), text);
  }

  const Json rid = value("load", {{"path", "good.json"}});
  value("set", {{"rid", rid}, {"key", "k"}, {"value", 1}});
  // The file is damaged after the store was opened. save has to look at the file before writing,
  // or it would replace content it cannot read.
  test::write_file(data_ / "good.json", "{broken");
  EXPECT_EQ(refusal("save", {{"rid", rid}}),
            "the store file " + platform::path_text(data_ / "good.json") + " does not hold a JSON object");
  EXPECT_EQ(refusal("reload", {{"rid", rid}}),
            "the store file " + platform::path_text(data_ / "good.json") + " does not hold a JSON object");
  EXPECT_EQ(test::read_file(data_ / "good.json"), "{broken");
  // The failed save and reload also leave the entries in memory as they were.
  EXPECT_EQ(value("get", {{"rid", rid}, {"key", "k"}}), 1);
}

}  // namespace
