#include <gtest/gtest.h>

#include "webview/bridge.hpp"

#include <future>
#include <thread>

namespace {

using namespace mireval::webview;

// Sends messages as the page does and collects what reaches the page, turn by turn.
class BridgeFixture : public ::testing::Test {
 protected:
  std::string call(const std::string& message, const CallOrigin& origin = {"main", true}) {
    std::string answer = "(no answer)";
    bridge_.handle_message(message, origin, [&answer](std::string text) { answer = std::move(text); });
    drain();
    return answer;
  }

  std::string invoke(const std::string& cmd, const Json& payload) {
    return call(Json{{"cmd", cmd}, {"payload", payload}}.dump());
  }

  void drain() {
    for (int turn = 0; turn < 4; ++turn) {
      bridge_.queue().drain_turn([this](const std::string& batch, const auto& done) {
        for (auto& pair : Json::parse(batch)) delivered_.push_back(pair);
        done();
      });
    }
  }

  Bridge bridge_;
  std::vector<Json> delivered_;
};

class EchoPlugin : public Plugin {
 public:
  std::string_view name() const override { return "echo"; }
  bool handle(PluginCall& call) override {
    if (call.command != "say") return false;
    call.respond(ok_answer(call.payload));
    return true;
  }
};

TEST_F(BridgeFixture, RoutesCallsAndAnswersWithValuesOrRejectionTexts) {
  bridge_.set_command_handler([](const std::string& name, Json payload, Responder respond) {
    if (name == "twice") {
      respond(ok_answer(payload.value("n", 0) * 2));
      return true;
    }
    if (name == "fails") {
      respond(error_answer("它坏了"));
      return true;
    }
    return false;
  });
  bridge_.plugins().add(std::make_unique<EchoPlugin>());
  struct Case {
    std::string message;
    std::string answer;
  };
  const Case cases[] = {
      {R"({"cmd":"twice","payload":{"n":21}})", R"({"ok":true,"value":42})"},
      {R"({"cmd":"twice"})", R"({"ok":true,"value":0})"},  // no payload: {}
      {R"({"cmd":"fails","payload":{}})", R"({"ok":false,"error":"它坏了"})"},
      {R"({"cmd":"Twice","payload":{}})", R"({"ok":false,"error":"Command Twice not found"})"},
      {R"({"cmd":"plugin:echo|say","payload":{"a":[1]}})", R"({"ok":true,"value":{"a":[1]}})"},
      {R"({"cmd":"plugin:echo|shout","payload":{}})", R"({"ok":false,"error":"Command plugin:echo|shout not found"})"},
      {R"({"cmd":"plugin:nope|x","payload":{}})", R"({"ok":false,"error":"Command plugin:nope|x not found"})"},
      {R"({"cmd":"plugin:echo","payload":{}})", R"({"ok":false,"error":"Command plugin:echo not found"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.message), c.answer) << c.message;
}

TEST_F(BridgeFixture, RejectsMessagesThatAreNoCalls) {
  for (const std::string& message : std::vector<std::string>{"not json", "[]", R"({"payload":{}})", R"({"cmd":5})",
                                                             std::string(1000, '[') + std::string(1000, ']')}) {
    const Json answer = Json::parse(call(message));
    EXPECT_FALSE(answer["ok"].get<bool>()) << message;
    EXPECT_TRUE(answer["error"].get<std::string>().starts_with("invalid bridge message")) << message;
  }
}

// JavaScript strings may hold half of a UTF-16 pair (a pasted text, a Windows file name), which
// JSON.stringify writes as an escape: the call goes on with U+FFFD in its place.
TEST_F(BridgeFixture, LoneSurrogatesInTextsBecomeReplacementCharacters) {
  std::vector<Json> payloads;
  bridge_.set_command_handler([&](const std::string&, Json payload, Responder respond) {
    payloads.push_back(payload);
    respond(ok_answer(nullptr));
    return true;
  });
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string escaped;  // the text as JSON.stringify writes it, quotes left out
    std::string text;     // what the command receives
  };
  const Case cases[] = {
      {R"(a\ud800b)", "a" + fffd + "b"},
      {R"(\uDFFF)", fffd},                                                    // a low half alone
      {R"(end\udbff)", "end" + fffd},                                         // a high half at the end of the text
      {R"(\ude00\ud83d)", fffd + fffd},                                       // a pair the wrong way round
      {R"(\ud83d\ud83d\ude00)", fffd + "\xF0\x9F\x98\x80"},                   // a high half, then a pair
      {R"(\ud83d\ude00 \uD83D\uDE00)", "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80"},  // pairs stay characters
      {R"(\ud800\n\\ud800)", fffd + "\n\\ud800"},                             // an escaped backslash starts no escape
      {R"(C:\\x\ud800.txt)", "C:\\x" + fffd + ".txt"},
  };
  for (const auto& c : cases) {
    payloads.clear();
    const std::string message = R"({"cmd":"write_terminal","payload":{"id":1,"data":")" + c.escaped + R"("}})";
    EXPECT_EQ(call(message), R"({"ok":true,"value":null})") << c.escaped;
    ASSERT_EQ(payloads.size(), 1u) << c.escaped;
    EXPECT_EQ(payloads[0]["data"], c.text) << c.escaped;
  }
  // Keys and command names are read the same way.
  payloads.clear();
  EXPECT_EQ(call(R"({"cmd":"x\udc00","payload":{"k\ud800":1}})"), R"({"ok":true,"value":null})");
  ASSERT_EQ(payloads.size(), 1u);
  EXPECT_EQ(payloads[0], (Json{{"k" + fffd, 1}}));
}

// The reply of a message holds the engine's objects, which only the main thread may release;
// the responder's copies live on in the thread that answered.
TEST_F(BridgeFixture, RepliesAreReleasedOnTheMainThreadAfterTheyRan) {
  struct Witness {
    explicit Witness(std::thread::id* at) : released_on(at) {}
    Witness(const Witness&) = delete;
    Witness& operator=(const Witness&) = delete;
    ~Witness() { *released_on = std::this_thread::get_id(); }
    std::thread::id* released_on;
  };
  std::thread::id released_on;
  std::promise<void> answered;
  std::promise<void> release;
  std::thread worker;
  bridge_.set_command_handler([&](const std::string&, Json, Responder respond) {
    worker = std::thread([respond, &answered, gate = release.get_future()] {
      respond(ok_answer("done"));
      answered.set_value();
      gate.wait();  // this copy of the responder outlives the answer
    });
    return true;
  });
  std::string answer;
  {
    auto witness = std::make_shared<Witness>(&released_on);
    bridge_.handle_message(R"({"cmd":"slow","payload":{}})", {"main", true},
                           [witness, &answer](std::string text) { answer = std::move(text); });
  }
  answered.get_future().wait();
  drain();
  EXPECT_EQ(answer, R"({"ok":true,"value":"done"})");
  release.set_value();
  worker.join();
  EXPECT_EQ(released_on, std::this_thread::get_id());
}

TEST_F(BridgeFixture, PermissionCheckComesFirst) {
  bool reached = false;
  bridge_.set_command_handler([&](const std::string&, Json, Responder respond) {
    reached = true;
    respond(ok_answer(nullptr));
    return true;
  });
  bridge_.set_permission_check(
      [](const std::string& name, const CallOrigin& origin) -> std::expected<CallScope, std::string> {
        if (origin.local) return CallScope{};
        return std::unexpected("Command " + name + " not allowed by ACL");
      });
  EXPECT_EQ(call(R"({"cmd":"get_platform"})", CallOrigin{"main", false}),
            R"({"ok":false,"error":"Command get_platform not allowed by ACL"})");
  EXPECT_FALSE(reached);
  EXPECT_EQ(call(R"({"cmd":"get_platform"})"), R"({"ok":true,"value":null})");
  EXPECT_TRUE(reached);
}

TEST_F(BridgeFixture, EventsReachTheirListenersUntilUnlistened) {
  const Json any = {{"kind", "Any"}};
  const Json main_window = {{"kind", "Window"}, {"label", "main"}};
  const auto first = Json::parse(invoke("plugin:event|listen", {{"event", "tick"}, {"target", any}, {"handler", 11}}));
  const auto second =
      Json::parse(invoke("plugin:event|listen", {{"event", "tick"}, {"target", main_window}, {"handler", 12}}));
  const auto other = Json::parse(invoke("plugin:event|listen", {{"event", "tock"}, {"target", any}, {"handler", 13}}));
  ASSERT_TRUE(first["ok"].get<bool>() && second["ok"].get<bool>() && other["ok"].get<bool>());
  const auto first_id = first["value"].get<std::int64_t>();
  EXPECT_NE(first_id, second["value"].get<std::int64_t>());

  bridge_.emit("tick", Json{{"n", 1}});
  bridge_.emit_to("other-window", "tick", Json{{"n", 2}});
  drain();
  ASSERT_EQ(delivered_.size(), 3u);
  EXPECT_EQ(delivered_[0], (Json::array({11, {{"event", "tick"}, {"id", first_id}, {"payload", {{"n", 1}}}}})));
  EXPECT_EQ(delivered_[1][0], 12);
  EXPECT_EQ(delivered_[2][0], 11);  // only the listener of any target hears the other window's event
  EXPECT_EQ(delivered_[2][1]["payload"]["n"], 2);

  delivered_.clear();
  EXPECT_EQ(invoke("plugin:event|unlisten", {{"event", "tick"}, {"eventId", first_id}}), R"({"ok":true,"value":null})");
  EXPECT_EQ(invoke("plugin:event|unlisten", {{"event", "tick"}, {"eventId", 999}}), R"({"ok":true,"value":null})");
  bridge_.emit("tick", nullptr);
  drain();
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0][0], 12);

  delivered_.clear();
  int resets = 0;
  bridge_.set_page_reset_handler([&] { ++resets; });
  bridge_.reset_page();  // a new page has none of the old listeners
  EXPECT_EQ(resets, 1);  // and what it held natively is let go
  bridge_.emit("tick", nullptr);
  bridge_.emit("tock", nullptr);
  drain();
  EXPECT_TRUE(delivered_.empty());
}

// An answer out of order reaches the page ahead of the events queued before it, which the
// page has not run yet; answers in order wait behind them.
TEST_F(BridgeFixture, AnswersOutOfOrderOvertakeTheEventsQueuedBeforeThem) {
  bridge_.set_command_handler([](const std::string& name, Json, Responder respond) {
    Answer answer = ok_answer(name);
    answer.in_order = name != "ack";
    respond(std::move(answer));
    return true;
  });
  const Json listening =
      Json::parse(invoke("plugin:event|listen", {{"event", "out"}, {"target", {{"kind", "Any"}}}, {"handler", 5}}));
  ASSERT_TRUE(listening["ok"].get<bool>());
  std::vector<std::string> page;
  std::vector<OutgoingQueue::BatchDone> running;
  const auto turn = [&] {
    bridge_.queue().drain_turn([&](const std::string& batch, OutgoingQueue::BatchDone done) {
      for (auto& pair : Json::parse(batch)) page.push_back("event " + pair[1]["payload"].dump());
      running.push_back(std::move(done));
    });
  };
  bridge_.emit("out", 1);
  turn();
  bridge_.emit("out", 2);
  for (const std::string name : {"ack", "other"}) {
    bridge_.handle_message(Json{{"cmd", name}}.dump(), {"main", true}, [&page](std::string text) {
      page.push_back("answer " + Json::parse(text)["value"].get<std::string>());
    });
  }
  bridge_.emit("out", 3);
  turn();
  EXPECT_EQ(page, (std::vector<std::string>{"event 1", "answer ack"}));  // batch 1 is still on its way
  running.at(0)();
  turn();
  EXPECT_EQ(page, (std::vector<std::string>{"event 1", "answer ack", "event 2", "answer other"}));
}

TEST_F(BridgeFixture, ListenRejectsBadRegistrations) {
  const Json any = {{"kind", "Any"}};
  for (const Json& payload : {Json{{"target", any}, {"handler", 1}}, Json{{"event", "a b"}, {"handler", 1}},
                              Json{{"event", "ok"}, {"handler", "1"}},
                              Json{{"event", "ok"}, {"target", {{"kind", "Window"}}}, {"handler", 1}}}) {
    EXPECT_FALSE(Json::parse(invoke("plugin:event|listen", payload))["ok"].get<bool>()) << payload.dump();
  }
}

TEST_F(BridgeFixture, ChannelsDeliverInOrderToTheirCallback) {
  EXPECT_FALSE(bridge_.channel_from(Json("__CHANNEL__:")).has_value());
  EXPECT_FALSE(bridge_.channel_from(Json("__CHANNEL__:1x")).has_value());
  EXPECT_FALSE(bridge_.channel_from(Json(5)).has_value());
  auto channel = bridge_.channel_from(Json("__CHANNEL__:42"));
  ASSERT_TRUE(channel.has_value());
  for (int i = 0; i < 3; ++i) channel->send(Json{{"chunk", i}});
  drain();
  ASSERT_EQ(delivered_.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(delivered_[i], (Json::array({42, {{"chunk", i}}})));
}

class Body : public Resource {};

TEST_F(BridgeFixture, ResourcesCloseOnce) {
  const auto rid = bridge_.resources().add(std::make_shared<Body>());
  EXPECT_NE(bridge_.resources().get<Body>(rid), nullptr);
  EXPECT_EQ(invoke("plugin:resources|close", {{"rid", rid}}), R"({"ok":true,"value":null})");
  EXPECT_EQ(bridge_.resources().get<Body>(rid), nullptr);
  EXPECT_FALSE(Json::parse(invoke("plugin:resources|close", {{"rid", rid}}))["ok"].get<bool>());
}

}  // namespace
