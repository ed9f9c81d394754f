// The lanes of the real command table: while a command of the installs' lane runs, a terminal
// session still starts, takes input, answers with output and is closed, and the other commands
// answer; the installs' lane keeps its own order.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "app/command_surface.hpp"
#include "platform/environment.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
using namespace mireval::app;

// Answers by call, each with its place in the order of all answers; events by name.
class Calls {
 public:
  Responder responder(const std::string& call) {
    return [this, call](Answer answer) {
      std::lock_guard lock(mutex_);
      answers_[call] = {std::move(answer), ++count_};
      changed_.notify_all();
    };
  }
  commands::AppHandle handle() {
    return commands::AppHandle([this](const std::string& name, const Json& payload) {
      std::lock_guard lock(mutex_);
      events_[name] += payload.is_object() ? payload["data"].get<std::string>() : "";
      ++event_counts_[name];
      changed_.notify_all();
    });
  }
  // The answer and its place; place 0 when none came within 30 s.
  std::pair<Answer, int> answer(const std::string& call) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(30), [&] { return answers_.contains(call); });
    return answers_.contains(call) ? answers_[call] : std::pair<Answer, int>{};
  }
  // Waits until the output of `event` holds `text`.
  bool output_holds(const std::string& event, const std::string& text) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30),
                             [&] { return events_[event].find(text) != std::string::npos; });
  }
  bool event_came(const std::string& event) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return event_counts_[event] > 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::pair<Answer, int>> answers_;
  std::map<std::string, std::string> events_;
  std::map<std::string, int> event_counts_;
  int count_ = 0;
};

class CommandLanes : public ::testing::Test {
 protected:
  test::TempDir dir;
  // The variables the commands read are set here for the test and put back afterwards.
  std::map<std::string, std::optional<std::string>> saved;

  void set_for_test(const std::string& name, const std::string& value) {
    saved.emplace(name, platform::env_store::get(name));
    platform::env_store::set(name, value);
  }

  // The terminal's shell: reads a line and answers it. The agents' and mirrors' files lie in a
  // home folder of the test's own.
  void SetUp() override {
    test::write_script(dir / "powershell", "stty -echo; IFS= read -r line; echo \"got $line\"; exec sleep 1000\n");
    set_for_test("PATH", dir.path().string() + ":" + platform::env_store::get("PATH").value_or(""));
    set_for_test("HOME", (dir / "home").string());
    set_for_test("XDG_CONFIG_HOME", (dir / "home" / ".config").string());
    set_for_test("MIREVAL_REG_STORE", (dir / "registry.json").string());
  }
  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value) {
        platform::env_store::set(name, *value);
      } else {
        platform::env_store::remove(name);
      }
    }
  }
};

// The real command table and a surface over it, with a long install running in the installs'
// lane: "test_install", which answers once let go. The destructor lets it go (also when a check
// failed) before the surface waits for its lanes.
class BusyInstallLane {
 public:
  BusyInstallLane() : surface(table, calls.handle(), make_managed_state()) {
    table.add(command(
        "test_install", Mode::Sync,
        [released = released_](CommandContext&) -> CommandResult {
          released.wait();
          return Json("installed");
        },
        table.find("install_software")->lane));
    surface.dispatch_command("test_install", Json::object(), calls.responder("install"));
  }
  ~BusyInstallLane() { let_go(); }
  void let_go() {
    if (!std::exchange(done_, true)) release_.set_value();
  }

  CommandTable table = CommandTable::global();
  Calls calls;
  CommandSurface surface;

 private:
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
  bool done_ = false;
};

TEST_F(CommandLanes, ABusyInstallLaneHoldsUpNeitherTheTerminalsNorTheRest) {
  BusyInstallLane lane;
  {
    Calls& calls = lane.calls;
    CommandSurface& surface = lane.surface;
    // Queued behind it in the same lane (a missing argument: it only answers, it changes nothing).
    surface.dispatch_command("set_mirror", Json::object(), calls.responder("mirror"));

    surface.dispatch_command("spawn_terminal", Json{{"cwd", ""}, {"cols", 80}, {"rows", 24}}, calls.responder("spawn"));
    surface.dispatch_command("write_terminal", Json{{"id", 1}, {"data", "hello\r"}}, calls.responder("write"));
    surface.dispatch_command("get_platform", Json::object(), calls.responder("platform"));
    EXPECT_EQ(calls.answer("spawn").first.json, "1");
    EXPECT_EQ(calls.answer("write").first.json, "null");
    EXPECT_TRUE(calls.output_holds("terminal-output-1", "got hello"));
    EXPECT_EQ(calls.answer("platform").first.json, R"("windows")");
    surface.dispatch_command("kill_terminal", Json{{"id", 1}}, calls.responder("kill"));
    EXPECT_EQ(calls.answer("kill").first.json, "null");
    EXPECT_TRUE(calls.event_came("terminal-exit-1"));

    lane.let_go();
    const auto [installed, install_place] = calls.answer("install");
    const auto [mirror, mirror_place] = calls.answer("mirror");
    EXPECT_EQ(installed.json, R"("installed")");
    EXPECT_EQ(mirror.json,
              R"("invalid args `tool` for command `set_mirror`: command set_mirror missing required key tool")");
    EXPECT_GT(install_place, calls.answer("kill").second);
    EXPECT_GT(mirror_place, install_place);
  }
}

TEST_F(CommandLanes, ReadsOfTheAgentsAndMirrorsFilesAnswerWhileAnInstallRuns) {
  test::write_file(dir / "home" / ".npmrc", "registry=https://npm.example.test/\n");
  test::write_file(dir / "home" / ".claude" / "settings.json",
                   R"({"env": {"ANTHROPIC_AUTH_TOKEN": "sk-test", "ANTHROPIC_MODEL": "m1"}})");
  BusyInstallLane lane;
  {
    Calls& calls = lane.calls;
    CommandSurface& surface = lane.surface;
    // Every command that only reads files; none of them waits for the install.
    for (const char* name : {"get_agent_configs", "get_current_mirrors"}) {
      surface.dispatch_command(name, Json::object(), calls.responder(name));
    }
    surface.dispatch_command("list_session_history", Json{{"provider", "claude"}}, calls.responder("history"));
    surface.dispatch_command("list_pinned_session_projects", Json{{"provider", "claude"}}, calls.responder("pins"));

    const auto configs = Json::parse(calls.answer("get_agent_configs").first.json);
    EXPECT_EQ(configs["claude"]["model"], "m1") << configs.dump();
    const auto mirrors = Json::parse(calls.answer("get_current_mirrors").first.json);
    EXPECT_EQ(mirrors["npm"], "https://npm.example.test/") << mirrors.dump();
    EXPECT_EQ(calls.answer("history").first.json, "[]");
    EXPECT_EQ(calls.answer("pins").first.json, "[]");
    lane.let_go();
    const auto [installed, install_place] = calls.answer("install");
    EXPECT_EQ(installed.json, R"("installed")");
    for (const char* read : {"get_agent_configs", "get_current_mirrors", "history", "pins"}) {
      EXPECT_LT(calls.answer(read).second, install_place) << read;
    }
  }
}

}  // namespace
