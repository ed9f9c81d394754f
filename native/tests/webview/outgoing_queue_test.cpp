#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>

#include "webview/outgoing_queue.hpp"

namespace {

using mireval::webview::OutgoingQueue;

// Stands in for the main loop: a wake schedules one drain_turn, run on the test's thread.
class FakeLoop {
 public:
  explicit FakeLoop(OutgoingQueue& queue) : queue_(queue) {
    queue_.set_wake([this] {
      std::lock_guard lock(mutex_);
      ++wakes_;
      changed_.notify_all();
    });
  }

  // Runs turns until `done` holds or nothing wakes the loop for two seconds.
  void run_until(const std::function<bool()>& done) {
    while (!done()) {
      {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(2), [&] { return wakes_ > 0; })) return;
        --wakes_;
      }
      queue_.drain_turn([this](const std::string& batch, const OutgoingQueue::BatchDone& done) {
        batches.push_back(nlohmann::json::parse(batch));
        done();
      });
    }
  }

  std::vector<nlohmann::json> batches;

 private:
  OutgoingQueue& queue_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int wakes_ = 0;
};

// A page that runs each batch only when the test says so: what was sent, in order, and the
// batches still running.
struct SlowPage {
  std::vector<std::string> sent;
  std::vector<OutgoingQueue::BatchDone> running;
  OutgoingQueue::Evaluate evaluate() {
    return [this](const std::string& batch, OutgoingQueue::BatchDone done) {
      sent.push_back(batch);
      running.push_back(std::move(done));
    };
  }
};

TEST(OutgoingQueue, KeepsEachThreadsOrderUnderManyThreads) {
  OutgoingQueue queue;
  FakeLoop loop(queue);
  constexpr int kThreads = 8;
  constexpr int kEach = 3000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&queue, t] {
      for (int n = 0; n < kEach; ++n) queue.deliver(t, std::to_string(n));
    });
  }
  std::vector<std::vector<int>> seen(kThreads);
  std::size_t total = 0;
  loop.run_until([&] {
    for (; !loop.batches.empty(); loop.batches.erase(loop.batches.begin())) {
      for (const auto& pair : loop.batches.front()) {
        seen[pair[0].get<int>()].push_back(pair[1].get<int>());
        ++total;
      }
    }
    return total == kThreads * kEach;
  });
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kEach)) << t;
    for (int n = 0; n < kEach; ++n) ASSERT_EQ(seen[t][n], n) << "thread " << t;
  }
}

TEST(OutgoingQueue, TasksRunInTheirPlaceBetweenBatches) {
  OutgoingQueue queue;
  std::vector<std::string> order;
  queue.deliver(1, "\"a\"");
  queue.deliver(1, "\"b\"");
  queue.post([&] { order.push_back("answer"); });
  queue.deliver(2, "\"c\"");
  const auto evaluate = [&](const std::string& batch, const OutgoingQueue::BatchDone& done) {
    order.push_back(batch);
    done();
  };
  // One batch per turn: the delivery after the task waits for the next turn.
  queue.drain_turn(evaluate);
  EXPECT_EQ(order, (std::vector<std::string>{R"([[1,"a"],[1,"b"]])", "answer"}));
  queue.drain_turn(evaluate);
  EXPECT_EQ(order.back(), R"([[2,"c"]])");
}

TEST(OutgoingQueue, CapsBatchesAndWakesForTheRest) {
  OutgoingQueue queue;
  std::atomic<int> wakes = 0;
  queue.set_wake([&] { ++wakes; });
  const std::string big = "\"" + std::string(300 * 1024, 'x') + "\"";
  for (int i = 0; i < 8; ++i) queue.deliver(i, big);
  EXPECT_EQ(wakes, 1);  // one pending wake, however many items
  std::vector<std::size_t> sizes;
  for (int turn = 0; turn < 10 && sizes.size() < 4; ++turn) {
    // The values hold no brackets: every "[" but the outer one opens a pair.
    queue.drain_turn([&](const std::string& batch, const OutgoingQueue::BatchDone& done) {
      sizes.push_back(std::count(batch.begin(), batch.end(), '[') - 1);
      done();
    });
  }
  std::size_t total = 0;
  for (auto size : sizes) {
    EXPECT_LE(size * big.size(), OutgoingQueue::kBatchCap + big.size());
    total += size;
  }
  EXPECT_EQ(total, 8u);
  EXPECT_GE(sizes.size(), 2u);
}

TEST(OutgoingQueue, ItemsQueuedBeforeTheLoopExistsWaitForIt) {
  OutgoingQueue queue;
  queue.deliver(7, "null");
  int wakes = 0;
  queue.set_wake([&] { ++wakes; });
  EXPECT_EQ(wakes, 1);
  std::string got;
  queue.drain_turn([&](const std::string& batch, const OutgoingQueue::BatchDone& done) {
    got = batch;
    done();
  });
  EXPECT_EQ(got, "[[7,null]]");
}

// The page runs batches one at a time: until it has run the last, what follows waits, except
// answers whose events are all on their way already.
TEST(OutgoingQueue, SendsTheNextBatchOnceThePageRanTheLast) {
  OutgoingQueue queue;
  int wakes = 0;
  queue.set_wake([&] { ++wakes; });
  SlowPage page;
  auto& [sent, running] = page;
  const auto evaluate = page.evaluate();
  const auto answer = [&](std::string text) { return [&sent, text] { sent.push_back(text); }; };

  queue.deliver(1, "1");
  queue.drain_turn(evaluate);
  queue.post(answer("answer to a call made after event 1"));
  queue.drain_turn(evaluate);
  EXPECT_EQ(sent, (std::vector<std::string>{"[[1,1]]", "answer to a call made after event 1"}));

  wakes = 0;
  queue.deliver(1, "2");
  queue.post(answer("answer after event 2"));
  queue.deliver(1, "3");
  queue.drain_turn(evaluate);
  EXPECT_EQ(sent.size(), 2u);  // event 2 and what follows it wait for the page
  EXPECT_EQ(wakes, 1);         // and asked for no turn after the first

  running.at(0)();
  EXPECT_EQ(wakes, 2);
  queue.drain_turn(evaluate);
  running.at(1)();
  queue.drain_turn(evaluate);
  running.at(2)();
  queue.drain_turn(evaluate);
  EXPECT_EQ(sent, (std::vector<std::string>{"[[1,1]]", "answer to a call made after event 1", "[[1,2]]",
                                            "answer after event 2", "[[1,3]]"}));
  EXPECT_EQ(running.size(), 3u);
}

// A killed session's output that has not left yet is dropped, so the answer behind it goes
// while the last batch is still on its way; what is on its way and other streams stay.
TEST(OutgoingQueue, WithdrawnStreamsLeaveTheAnswersBehindThemFree) {
  OutgoingQueue queue;
  queue.set_wake([] {});
  SlowPage page;
  auto& [sent, running] = page;
  const auto evaluate = page.evaluate();
  queue.deliver(1, "1", 11);
  queue.drain_turn(evaluate);
  queue.deliver(1, "2", 11);
  queue.deliver(2, "3", 12);
  queue.deliver(1, "4", 11);
  queue.post([&] { sent.push_back("answer"); });
  queue.deliver(3, "5");

  EXPECT_EQ(queue.withdraw(11), 2u);
  EXPECT_EQ(queue.withdraw(OutgoingQueue::kNoStream), 0u);  // deliveries of no stream stay
  queue.drain_turn(evaluate);
  EXPECT_EQ(sent, std::vector<std::string>{"[[1,1]]"});  // output 3 waits for the page, the answer behind it

  queue.withdraw(12);
  queue.drain_turn(evaluate);
  EXPECT_EQ(sent, (std::vector<std::string>{"[[1,1]]", "answer"})) << "before batch 1 is done";
  EXPECT_EQ(queue.withdraw(11), 0u);
  running.at(0)();
  queue.drain_turn(evaluate);
  EXPECT_EQ(sent, (std::vector<std::string>{"[[1,1]]", "answer", "[[3,5]]"}));
}

// A stream of output while the page is busy: every event that queued meanwhile goes in the one
// next batch, however many turns the loop ran in between.
TEST(OutgoingQueue, WhatQueuesWhileABatchIsOnItsWayGoesOutAsOneBatch) {
  OutgoingQueue queue;
  queue.set_wake([] {});
  SlowPage page;
  auto& [sent, running] = page;
  const auto evaluate = page.evaluate();
  queue.deliver(1, "0");
  queue.drain_turn(evaluate);
  std::string expected = "[";
  for (int n = 1; n <= 50; ++n) {
    queue.deliver(1, std::to_string(n));
    queue.drain_turn(evaluate);
    expected += (n == 1 ? "[1," : ",[1,") + std::to_string(n) + "]";
  }
  ASSERT_EQ(sent, std::vector<std::string>{"[[1,0]]"});
  running.at(0)();
  queue.drain_turn(evaluate);
  EXPECT_EQ(sent, (std::vector<std::string>{"[[1,0]]", expected + "]"}));
}

// An answer out of order (an acknowledgement's) goes at the next turn, while the last batch is
// still on its way, and the output queued around it still goes out as one batch.
TEST(OutgoingQueue, TasksOutOfOrderNeitherWaitForTheBatchOnItsWayNorCutTheNext) {
  OutgoingQueue queue;
  int wakes = 0;
  queue.set_wake([&] { ++wakes; });
  SlowPage page;
  auto& [sent, running] = page;
  const auto evaluate = page.evaluate();
  queue.deliver(1, "1");
  queue.drain_turn(evaluate);
  queue.deliver(1, "2");
  queue.post_out_of_order([&] { sent.push_back("acknowledged"); });
  queue.deliver(1, "3");
  queue.post([&] { sent.push_back("answer in order"); });
  wakes = 0;
  queue.post_out_of_order([&] { sent.push_back("acknowledged again"); });
  EXPECT_EQ(wakes, 0);  // the wake asked for the first one is still to come
  queue.drain_turn(evaluate);
  EXPECT_EQ(sent, (std::vector<std::string>{"[[1,1]]", "acknowledged", "acknowledged again"}));

  queue.post_out_of_order([&] { sent.push_back("acknowledged a third time"); });
  EXPECT_EQ(wakes, 1);  // not held back for the batch on its way
  running.at(0)();
  queue.drain_turn(evaluate);
  queue.drain_turn(evaluate);
  EXPECT_EQ(sent, (std::vector<std::string>{"[[1,1]]", "acknowledged", "acknowledged again",
                                            "acknowledged a third time", "[[1,2],[1,3]]", "answer in order"}));
}

}  // namespace
