#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>

#include "app/command_surface.hpp"

namespace {

using namespace mireval;
using namespace mireval::app;

// Collects answers and waits for a number of them.
class Answers {
 public:
  Responder responder() {
    return [this](Answer a) {
      std::lock_guard lock(mutex_);
      answers_.push_back(std::move(a));
      changed_.notify_all();
    };
  }
  std::vector<Answer> wait_for(std::size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return answers_.size() >= n; });
    return answers_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Answer> answers_;
};

TEST(CommandSurface, SyncCommandsRunOneAtATimeInArrivalOrder) {
  CommandTable table;
  std::mutex order_mutex;
  std::vector<int> order;
  int running = 0;
  int max_running = 0;
  struct StepArgs {
    std::uint64_t n;
    static StepArgs read(CallArgs& in) { return {in.u64("n")}; }
  };
  table.add(command<StepArgs>("step", Mode::Sync, [&](CommandContext&, const StepArgs& args) -> CommandResult {
    {
      std::lock_guard lock(order_mutex);
      max_running = std::max(max_running, ++running);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::lock_guard lock(order_mutex);
    --running;
    order.push_back(static_cast<int>(args.n));
    return Json(args.n);
  }));
  CommandSurface surface(table, commands::AppHandle{}, make_managed_state());
  Answers answers;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(surface.dispatch_command("step", Json{{"n", i}}, answers.responder()));
  const auto got = answers.wait_for(10);
  ASSERT_EQ(got.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i].json, std::to_string(i));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(max_running, 1);
}

TEST(CommandSurface, AsyncCommandsOverlapAndAnswerWhenDone) {
  CommandTable table;
  std::mutex m;
  std::condition_variable cv;
  int arrived = 0;
  // Each task waits until both have started: passes only when they run at the same time.
  table.add(command("meet", Mode::Async, [&](CommandContext&) -> CommandResult {
    std::unique_lock lock(m);
    ++arrived;
    cv.notify_all();
    if (!cv.wait_for(lock, std::chrono::seconds(5), [&] { return arrived >= 2; })) return std::unexpected("alone");
    return Json(nullptr);
  }));
  CommandSurface surface(table, commands::AppHandle{}, make_managed_state());
  Answers answers;
  surface.dispatch_command("meet", Json::object(), answers.responder());
  surface.dispatch_command("meet", Json::object(), answers.responder());
  const auto got = answers.wait_for(2);
  ASSERT_EQ(got.size(), 2u);
  for (const auto& a : got) {
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.json, "null");
  }
}

TEST(CommandSurface, AnswersErrorsAsJsonStringsAndSurvivesAThrowingBody) {
  CommandTable table;
  table.add(command("fail", Mode::Sync,
                    [](CommandContext&) -> CommandResult { return std::unexpected("写入文件失败: \"x\""); }));
  table.add(command("throw", Mode::Async, [](CommandContext&) -> CommandResult { throw std::runtime_error("boom"); }));
  table.add(command("ok", Mode::Sync, [](CommandContext&) -> CommandResult { return Json{{"b", 1}, {"a", 2}}; }));
  CommandSurface surface(table, commands::AppHandle{}, make_managed_state());
  Answers answers;
  EXPECT_FALSE(surface.dispatch_command("missing", Json::object(), answers.responder()));
  surface.dispatch_command("fail", Json::object(), answers.responder());
  surface.dispatch_command("ok", Json::object(), answers.responder());
  const auto first = answers.wait_for(2);
  EXPECT_FALSE(first[0].ok);
  EXPECT_EQ(first[0].json, R"("写入文件失败: \"x\"")");
  EXPECT_TRUE(first[1].ok);
  EXPECT_EQ(first[1].json, R"({"b":1,"a":2})");  // members keep the record's order
  surface.dispatch_command("throw", Json::object(), answers.responder());
  const auto all = answers.wait_for(3);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_FALSE(all[2].ok);
  EXPECT_EQ(all[2].json, R"("command throw failed: boom")");
}

TEST(CommandSurface, ABodyThatAnswersLaterFreesItsLane) {
  CommandTable table;
  std::promise<Reply> parked;
  table.add(command("later", Mode::Sync, [&](CommandContext& ctx) -> CommandResult {
    parked.set_value(ctx.answer_later());
    return Json("not the answer");
  }));
  table.add(command("now", Mode::Sync, [](CommandContext&) -> CommandResult { return Json("now"); }));
  table.add(command("dropped", Mode::Sync, [](CommandContext& ctx) -> CommandResult {
    (void)ctx.answer_later();
    return Json("not the answer");
  }));
  CommandSurface surface(table, commands::AppHandle{}, make_managed_state());
  Answers answers;
  surface.dispatch_command("later", Json::object(), answers.responder());
  surface.dispatch_command("now", Json::object(), answers.responder());
  // "now" runs in the same lane while "later" still has no answer.
  auto got = answers.wait_for(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].json, R"("now")");
  Reply reply = parked.get_future().get();
  reply(Json(42));
  reply(Json(43));  // a call is answered once
  got = answers.wait_for(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].json, "42");
  // A reply let go without an answer rejects the call instead of leaving it pending.
  surface.dispatch_command("dropped", Json::object(), answers.responder());
  got = answers.wait_for(3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_FALSE(got[2].ok);
  EXPECT_EQ(got[2].json, R"("command dropped ended without an answer")");
}

TEST(CommandSurface, EverySynchronousCommandHasItsLane) {
  const std::map<Lane, std::vector<std::string>> lanes = {
      {Lane::Terminal,
       {"spawn_terminal", "write_terminal", "resize_terminal", "kill_terminal", "terminal_has_exited",
        "read_terminal_buffer"}},
      {Lane::Environment,
       {"install_software", "install_all_software", "upgrade_agent_software", "set_mirror", "set_all_mirrors",
        "apply_agent_config", "clear_agent_config"}},
      {Lane::General,
       {"get_current_mirrors", "get_agent_configs", "check_node_version", "open_terminal_in_path",
        "launch_desktop_service", "list_session_history", "delete_session_history", "set_session_project_pinned",
        "list_pinned_session_projects", "get_platform"}},
  };
  for (const auto& [lane, names] : lanes) {
    for (const auto& name : names) {
      const CommandRow* row = CommandTable::global().find(name);
      ASSERT_NE(row, nullptr) << name;
      EXPECT_EQ(row->mode, Mode::Sync) << name;
      EXPECT_EQ(row->lane, lane) << name;
    }
  }
}

// Only a command whose answer the page reads apart from every event answers out of order, its
// rejections too.
TEST(CommandSurface, RowsAnsweredOutOfOrderMarkTheirAnswers) {
  CommandTable table;
  struct NumberArgs {
    std::uint64_t n;
    static NumberArgs read(CallArgs& in) { return {in.u64("n")}; }
  };
  const auto body = [](CommandContext&, const NumberArgs& args) -> CommandResult { return Json(args.n); };
  table.add(command<NumberArgs>("in_order", Mode::Sync, body));
  table.add(answered_out_of_order(command<NumberArgs>("out_of_order", Mode::Sync, body)));
  CommandSurface surface(table, commands::AppHandle{}, make_managed_state());
  struct Case {
    std::string name;
    Json payload;
    bool ok;
    bool in_order;
  };
  const Case cases[] = {
      {"in_order", {{"n", 1}}, true, true},
      {"out_of_order", {{"n", 2}}, true, false},
      {"out_of_order", {{"n", "two"}}, false, false},
  };
  Answers answers;
  for (const auto& c : cases) ASSERT_TRUE(surface.dispatch_command(c.name, c.payload, answers.responder()));
  const auto got = answers.wait_for(std::size(cases));
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].ok, cases[i].ok) << cases[i].payload.dump();
    EXPECT_EQ(got[i].in_order, cases[i].in_order) << cases[i].payload.dump();
  }
  EXPECT_FALSE(CommandTable::global().find("ack_terminal_output")->answer_in_order);
  EXPECT_TRUE(CommandTable::global().find("write_terminal")->answer_in_order);
}

TEST(CommandSurface, GlobalTableHasGetPlatform) {
  const CommandRow* row = CommandTable::global().find("get_platform");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->mode, Mode::Sync);
  EXPECT_EQ(CommandTable::global().find("get_platform "), nullptr);
  EXPECT_EQ(CommandTable::global().find("Get_Platform"), nullptr);
}

}  // namespace
