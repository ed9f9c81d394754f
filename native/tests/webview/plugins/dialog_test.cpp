/*
 * Checks how DialogPlugin turns calls from the page into dialogs on the desktop, and their outcome
 * into answers. A test installs the plugin with use, then sends calls through invoke. While a
 * dialog is open invoke gives "(no answer)"; the test closes it through desktop_ and reads the
 * reply with last_answer. Calls that need no dialog, such as rejected ones, are answered by invoke
 * itself.
 */
#include <gtest/gtest.h>

#include "webview/plugins/dialog.hpp"
#include "webview/plugins/plugin_fixture.hpp"

namespace {

using namespace mireval::webview;

// Nested pairs that start with a string become objects:
// `{"options":{"directory":true,"multiple":false}}`.
const Json kFolder = {{"options", {{"directory", true}, {"multiple", false}}}};

class DialogPluginTest : public mireval::test::PluginFixture {
 protected:
  // Must run before the first invoke of a test. Without an argument the plugin has no fixed folder
  // and opens real dialogs on desktop_.
  void use(std::optional<std::string> fixed_folder = std::nullopt) {
    bridge_.plugins().add(std::make_unique<DialogPlugin>(std::move(fixed_folder)));
  }
};

TEST_F(DialogPluginTest, AMessageAnswersOnlyOnceItIsClosed) {
  use();
  EXPECT_EQ(invoke("plugin:dialog|message", {{"message", "登录失败\n密码错误"}}), "(no answer)");
  ASSERT_EQ(desktop_.messages.size(), 1u);
  EXPECT_EQ(desktop_.messages[0].message, "登录失败\n密码错误");
  EXPECT_EQ(desktop_.messages[0].title, "");
  desktop_.close_message();
  EXPECT_EQ(last_answer(), R"({"ok":true,"value":null})");
  // Bad arguments are answered at once, with no dialog to close. The command is named by the part
  // after the `|`.
  EXPECT_EQ(
      invoke("plugin:dialog|message", Json::object()),
      R"({"ok":false,"error":"invalid args `message` for command `message`: command message missing required key message"})");
}

TEST_F(DialogPluginTest, FileDialogsAnswerTheChoiceOrNull) {
  use();
  struct Case {
    std::string command;
    Json payload;
    FileDialog::Kind kind;
    bool multiple;
    // What the user picks; an empty list stands for a dialog closed without a choice, which
    // answers null.
    std::vector<std::string> choice;
    std::string answer;
  };
  // `multiple` decides the shape of the answer: one path is a plain string when it is false, and
  // the paths come as a list when it is true. Without options, `open` asks for a single file.
  const Case cases[] = {
      {"open", kFolder, FileDialog::Kind::OpenFolder, false, {"/home/u/proj"}, R"({"ok":true,"value":"/home/u/proj"})"},
      {"open", kFolder, FileDialog::Kind::OpenFolder, false, {}, R"({"ok":true,"value":null})"},
      {"open", Json::object(), FileDialog::Kind::OpenFile, false, {"/a"}, R"({"ok":true,"value":"/a"})"},
      {"open",
       {{"options", {{"multiple", true}}}},
       FileDialog::Kind::OpenFile,
       true,
       {"/a", "/b"},
       R"({"ok":true,"value":["/a","/b"]})"},
      {"save",
       {{"options", {{"defaultPath", "out.txt"}}}},
       FileDialog::Kind::Save,
       false,
       {"/h/out.txt"},
       R"({"ok":true,"value":"/h/out.txt"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(invoke("plugin:dialog|" + c.command, c.payload), "(no answer)");
    // Stops the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(desktop_.file_dialogs.empty());
    EXPECT_EQ(desktop_.file_dialogs.back().kind, c.kind) << c.payload.dump();
    EXPECT_EQ(desktop_.file_dialogs.back().multiple, c.multiple) << c.payload.dump();
    desktop_.close_file_dialog(c.choice);
    EXPECT_EQ(last_answer(), c.answer) << c.payload.dump();
  }
  // Relies on the save case being the last row, so that its dialog is still at the back.
  EXPECT_EQ(desktop_.file_dialogs.back().default_path, "out.txt");
  // These texts give only the expected type, without the value that was found, unlike those of
  // Wording::Typed.
  EXPECT_EQ(invoke("plugin:dialog|open", {{"options", {{"directory", "yes"}}}}),
            R"({"ok":false,"error":"invalid args `directory` for command `open`: expected a boolean"})");
  EXPECT_EQ(invoke("plugin:dialog|open", {{"options", 1}}),
            R"({"ok":false,"error":"invalid args `options` for command `open`: expected a map"})");
}

TEST_F(DialogPluginTest, AFixedFolderAnswersWithoutADialog) {
  struct Case {
    std::string fixed;
    std::string answer;
  };
  for (const Case& c : {Case{"/tmp/chosen folder", R"({"ok":true,"value":"/tmp/chosen folder"})"},
                        Case{"", R"({"ok":true,"value":null})"}}) {
    // A fresh table drops the plugin of the previous round, so the answer can only come from the
    // one added next.
    mireval::test::PluginFixture::bridge_.plugins() = PluginTable();
    use(c.fixed);
    EXPECT_EQ(invoke("plugin:dialog|open", kFolder), c.answer);
  }
  EXPECT_TRUE(desktop_.file_dialogs.empty());
  // Only the folder choice is fixed.
  EXPECT_EQ(invoke("plugin:dialog|save", Json::object()), "(no answer)");
  EXPECT_EQ(desktop_.file_dialogs.size(), 1u);
}

TEST_F(DialogPluginTest, WithoutAWindowEveryDialogFails) {
  use();
  bridge_.set_desktop(nullptr);
  // Declared as std::string because the concatenation below would not compile with two C strings.
  for (const std::string command : {"message", "open", "save"}) {
    EXPECT_EQ(invoke("plugin:dialog|" + command, {{"message", "x"}}),
              R"({"ok":false,"error":"no window to show a dialog on"})");
  }
}

}  // namespace
