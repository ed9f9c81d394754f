// The lists that the page spells as the native side does: the tool ids, the stages of the
// batch installation and the names of the events. Each is read from the page's own sources and
// compared with the native code's, so a name changed on one side only fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "commands/env/batch_install.hpp"
#include "commands/env/tool_table.hpp"
#include "commands/terminal/terminal_reader.hpp"
#include "support/test_support.hpp"
#include "webview/file_drop_events.hpp"
#include "webview/win32/page_channel.hpp"

namespace {

using namespace mireval;
using Names = std::vector<std::string>;

const std::filesystem::path& page_source_dir() {
  static const auto dir = std::filesystem::path(MIREVAL_TESTS_SOURCE_DIR) / ".." / ".." / "web" / "src";
  return dir;
}

// The text of `source` from `start` to `end`, both left out; a test fails when either is missing.
std::string between(const std::string& source, const std::string& start, const std::string& end) {
  const std::size_t from = source.find(start);
  const std::size_t to = from == std::string::npos ? from : source.find(end, from + start.size());
  if (to == std::string::npos) {
    ADD_FAILURE() << "no \"" << start << "\" ... \"" << end << "\" in the page's source";
    return {};
  }
  return source.substr(from + start.size(), to - from - start.size());
}

// The double-quoted strings of a piece of TypeScript, in order (Prettier writes every string so).
Names quoted(const std::string& text) {
  static const std::regex string_literal(R"re("([^"\\]*)")re");
  Names out;
  for (std::sregex_iterator it(text.begin(), text.end(), string_literal), end; it != end; ++it) out.push_back((*it)[1]);
  return out;
}

Names sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PageLists, TheToolIdsAreTheToolTableInItsOrder) {
  const std::string types = test::read_file(page_source_dir() / "bridge" / "types.ts");
  Names native;
  for (const auto& tool : tools::all_tools()) native.emplace_back(tool.id);
  EXPECT_EQ(quoted(between(types, "export const softwareIds = [", "] as const")), native);
}

TEST(PageLists, TheInstallStagesAreTheBatchsStages) {
  const std::string types = test::read_file(page_source_dir() / "bridge" / "types.ts");
  Names native;
  for (const auto stage : env::kInstallStages) native.emplace_back(env::stage_name(stage));
  EXPECT_EQ(sorted(quoted(between(types, "export type InstallStage =", ";"))), sorted(native));
}

// The page's sources: every .ts and .tsx file of web/src but the tests and their fakes.
std::vector<std::filesystem::path> page_sources() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(page_source_dir())) {
    const auto path = entry.path();
    const std::string name = path.filename().string();
    const bool script = path.extension() == ".ts" || path.extension() == ".tsx";
    const bool test = name.find(".test.") != std::string::npos || path.parent_path().filename() == "test";
    if (entry.is_regular_file() && script && !test) files.push_back(path);
  }
  return files;
}

// A session's events carry its id at the end of the name; it is written "${}" here, as the
// page's template literals are read.
constexpr std::uint64_t kSessionId = 424242;
std::string with_session_placeholder(std::string name) {
  const std::string id = std::to_string(kSessionId);
  return name.replace(name.find(id), id.size(), "${}");
}

// Every event the native side sends.
Names native_events() {
  return {std::string(env::kInstallProgressEvent),
          with_session_placeholder(terminal::terminal_output_event(kSessionId)),
          with_session_placeholder(terminal::terminal_exit_event(kSessionId)),
          webview::kDragEnterEvent,
          webview::kDragOverEvent,
          webview::kDragDropEvent,
          webview::kDragLeaveEvent};
}

// The name literals of the page's `listen(...)` and `listenTo(...)` calls, "${...}" written
// "${}"; a name passed as a variable is not seen.
Names listened_names(const std::string& source) {
  static const std::regex call(R"re(\blisten(?:To)?(?:<[^(]*>)?\(\s*(?:"([^"]*)"|`([^`]*)`))re");
  static const std::regex substitution(R"re(\$\{[^}]*\})re");
  Names out;
  for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
    out.push_back((*it)[1].matched ? (*it)[1].str() : std::regex_replace((*it)[2].str(), substitution, "${}"));
  }
  return out;
}

// How the page spells a name: a string, or for a session's event the template literal's head.
std::string page_spelling(const std::string& name) {
  const std::size_t placeholder = name.find("${}");
  if (placeholder == std::string::npos) return "\"" + name + "\"";
  return "`" + name.substr(0, placeholder) + "${";
}

TEST(PageLists, ThePageListensForTheEventsTheNativeSideSends) {
  std::string page;
  for (const auto& file : page_sources()) page += test::read_file(file);
  ASSERT_NE(page.find("listen<"), std::string::npos) << "no page source under " << page_source_dir();

  for (const auto& name : native_events()) {
    EXPECT_NE(page.find(page_spelling(name)), std::string::npos) << "the page never spells the event " << name;
  }
  const Names native = native_events();
  for (const auto& name : listened_names(page)) {
    EXPECT_NE(std::find(native.begin(), native.end(), name), native.end())
        << "the page listens for " << name << ", which the native side never sends";
  }
}

TEST(PageLists, BothEnginesSendTheSameDragEvents) {
  using Kind = webview::win32::DragMessage::Kind;
  const std::pair<Kind, std::string> cases[] = {{Kind::Enter, webview::kDragEnterEvent},
                                                {Kind::Over, webview::kDragOverEvent},
                                                {Kind::Drop, webview::kDragDropEvent},
                                                {Kind::Leave, webview::kDragLeaveEvent}};
  for (const auto& [kind, name] : cases) EXPECT_EQ(webview::win32::drag_event_name(kind), name);
}

TEST(PageLists, TheReadersOfThisTest) {
  EXPECT_EQ(quoted(R"( "a", "b_c",
    "d" )"),
            (Names{"a", "b_c", "d"}));
  EXPECT_EQ(listened_names(R"(await listen<T>("a-b", f); unlisten("x"); listenTo<A | null>(name, w, f);
    await listen<Chunk>(`out-${id}`, ({ payload }) => g(payload)); listenTo<null>("mireval://c", w, f))"),
            (Names{"a-b", "out-${}", "mireval://c"}));
  EXPECT_EQ(page_spelling("terminal-exit-${}"), "`terminal-exit-${");
}

}  // namespace
