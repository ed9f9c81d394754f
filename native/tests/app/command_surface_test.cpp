#include <gtest/gtest.h>

#include <condition_variable>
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
  table.add({"step", {{"n", ArgKind::U64}}, Mode::Sync, [&](CommandContext&, const Args& args) -> CommandResult {
               {
                 std::lock_guard lock(order_mutex);
                 max_running = std::max(max_running, ++running);
               }
               std::this_thread::sleep_for(std::chrono::milliseconds(5));
               std::lock_guard lock(order_mutex);
               --running;
               order.push_back(static_cast<int>(args.u64(0)));
               return Json(args.u64(0));
             }});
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
  table.add({"meet", {}, Mode::Async, [&](CommandContext&, const Args&) -> CommandResult {
               std::unique_lock lock(m);
               ++arrived;
               cv.notify_all();
               if (!cv.wait_for(lock, std::chrono::seconds(5), [&] { return arrived >= 2; })) return std::unexpected("alone");
               return Json(nullptr);
             }});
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
  table.add({"fail", {}, Mode::Sync, [](CommandContext&, const Args&) -> CommandResult {
               return std::unexpected("写入文件失败: \"x\"");
             }});
  table.add({"throw", {}, Mode::Async, [](CommandContext&, const Args&) -> CommandResult {
               throw std::runtime_error("boom");
             }});
  table.add({"ok", {}, Mode::Sync, [](CommandContext&, const Args&) -> CommandResult {
               return Json{{"b", 1}, {"a", 2}};
             }});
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

TEST(CommandSurface, GlobalTableHasGetPlatform) {
  const CommandRow* row = CommandTable::global().find("get_platform");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->mode, Mode::Sync);
  EXPECT_EQ(CommandTable::global().find("get_platform "), nullptr);
  EXPECT_EQ(CommandTable::global().find("Get_Platform"), nullptr);
}

}  // namespace
