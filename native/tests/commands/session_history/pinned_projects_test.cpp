#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/path_text.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;

class PinnedProjects : public ::testing::Test {
 protected:
  test::TempDir dir;
  platform::Environment env = test::sandbox_env(dir.path());
  fs::path settings = platform::path_from_text(*env.get(test::kRoamingVariable)) / "quillfen" / "session-history.json";

  std::vector<std::string> run(const std::string& script) {
    auto r = test::invoke_script(env, script);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.lines;
  }
};

TEST_F(PinnedProjects, PinsMoveToTheFrontOnceEach) {
  const auto lines =
      run("list_pinned_session_projects {\"provider\":\"codex\"}\n"
          "set_session_project_pinned {\"provider\":\"codex\",\"projectPath\":\"C:\\\\a\",\"pinned\":true}\n"
          "set_session_project_pinned {\"provider\":\"codex\",\"projectPath\":\"  C:\\\\b \",\"pinned\":true}\n"
          "set_session_project_pinned {\"provider\":\"CODEX\",\"projectPath\":\"C:\\\\a\",\"pinned\":true}\n"
          "set_session_project_pinned {\"provider\":\"codex\",\"projectPath\":\"C:\\\\b\",\"pinned\":false}\n"
          "set_session_project_pinned {\"provider\":\"claude\",\"projectPath\":\"/none\",\"pinned\":false}\n"
          "set_session_project_pinned {\"provider\":\"codex\",\"projectPath\":\"东\",\"pinned\":true}\n"
          "list_pinned_session_projects {\"provider\":\"Codex\"}\n"
          "set_session_project_pinned {\"provider\":\"codex\",\"projectPath\":\" \\t\",\"pinned\":true}\n"
          "set_session_project_pinned {\"provider\":\"gemini\",\"projectPath\":\"x\",\"pinned\":true}\n"
          "list_pinned_session_projects {\"provider\":\"gemini\"}\n");
  const std::vector<std::string> expected = {
      "ok []",
      "ok [\"C:\\\\a\"]",
      "ok [\"C:\\\\b\",\"C:\\\\a\"]",
      "ok [\"C:\\\\a\",\"C:\\\\b\"]",
      "ok [\"C:\\\\a\"]",
      "ok []",
      "ok [\"东\",\"C:\\\\a\"]",
      "ok [\"东\",\"C:\\\\a\"]",
      "err \"项目路径不能为空\"",
      "err \"不支持的会话类型: gemini\"",
      "err \"不支持的会话类型: gemini\"",
  };
  EXPECT_EQ(lines, expected);
  // Pretty-printed, two spaces, no final newline; an unpin of nothing still wrote its provider.
  EXPECT_EQ(test::read_file(settings),
            "{\n  \"pinned_projects\": {\n    \"claude\": [],\n    \"codex\": [\n      \"东\",\n      \"C:\\\\a\"\n    "
            "]\n  }\n}");
  for (const auto& entry : fs::directory_iterator(settings.parent_path())) {
    EXPECT_EQ(entry.path().filename(), "session-history.json");  // no temporary file stays behind
  }
}

TEST_F(PinnedProjects, SettingsFilesThatAreRefused) {
  const std::string shown = platform::path_text(settings);
  struct Case {
    std::string content, error_start;
  };
  const std::vector<Case> cases = {
      // The reader's own message, where it found the fault.
      {"", "解析会话历史配置失败 " + shown + ": parse error at line 1, column 1: syntax error while parsing value"},
      {"  \n", "解析会话历史配置失败 " + shown + ": parse error at line 2, column 1: syntax error while parsing value"},
      {"{\"pinned_projects\":\n  {\"codex\": [\"a\" \"b\"]}}",  // the end of "b"
       "解析会话历史配置失败 " + shown + ": parse error at line 2, column 20: syntax error while parsing array"},
      {"\"text\"", "解析会话历史配置失败 " + shown + ": invalid type: string, expected struct SessionHistorySettings"},
      {"{\"pinned_projects\":{},\"pinned_projects\":{}}",
       "解析会话历史配置失败 " + shown + ": duplicate field `pinned_projects`"},
      {"{\"pinned_projects\":{\"codex\":[1]}}", "解析会话历史配置失败 " + shown + ": invalid type: number"},
      {"\xEF\xBB\xBF{}", "解析会话历史配置失败 " + shown + ": byte-order mark at line 1, column 1"},
      {"{\"pinned_projects\":{\"codex\":[\"\xFF\"]}}",
       "读取会话历史配置失败 " + shown + ": stream did not contain valid UTF-8"},
  };
  for (const Case& c : cases) {
    test::write_file(settings, c.content);
    const auto lines =
        run("list_pinned_session_projects {\"provider\":\"codex\"}\n"
            "set_session_project_pinned {\"provider\":\"codex\",\"projectPath\":\"p\",\"pinned\":true}\n");
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
      ASSERT_TRUE(line.starts_with("err ")) << line;
      EXPECT_TRUE(nlohmann::json::parse(line.substr(4)).get<std::string>().starts_with(c.error_start)) << line;
    }
    EXPECT_EQ(test::read_file(settings), c.content);  // a refused file is left as it was
  }
}

TEST_F(PinnedProjects, OtherMembersAreReadAndDropped) {
  test::write_file(settings, "{\"theme\":1,\"pinned_projects\":{\"claude\":[\"x\"],\"claude\":[\"y\",\"z\"]}}");
  const auto lines =
      run("list_pinned_session_projects {\"provider\":\"claude\"}\n"
          "set_session_project_pinned {\"provider\":\"claude\",\"projectPath\":\"z\",\"pinned\":true}\n");
  EXPECT_EQ(lines, (std::vector<std::string>{"ok [\"y\",\"z\"]", "ok [\"z\",\"y\"]"}));
  EXPECT_EQ(test::read_file(settings),
            "{\n  \"pinned_projects\": {\n    \"claude\": [\n      \"z\",\n      \"y\"\n    ]\n  }\n}");
}

}  // namespace
