// Calls a bridge as the page does and waits for answers that plug-ins give from their own
// threads, collecting whatever else reaches the page (channel messages) on the way.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "webview/bridge.hpp"

namespace mireval::test {

class PluginDriver {
 public:
  struct Reply {
    bool ok = false;
    webview::Json value;  // the answer, or the rejection text
  };

  webview::Bridge& bridge() { return bridge_; }

  // Sends the call, then drains the queue until it is answered (at most 20 s).
  Reply call(const std::string& cmd, const webview::Json& payload) {
    auto answer = std::make_shared<std::string>();
    const webview::Json message{{"cmd", cmd}, {"payload", payload}};
    bridge_.handle_message(message.dump(), {"main", true}, [answer](std::string text) { *answer = std::move(text); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answer->empty() && std::chrono::steady_clock::now() < deadline) {
      bridge_.queue().drain_turn([this](const std::string& batch, const auto& done) {
        for (auto& pair : webview::Json::parse(batch)) delivered.push_back(pair);
        done();
      });
      if (answer->empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (answer->empty()) {
      ADD_FAILURE() << cmd << " was not answered";
      return Reply{false, "(no answer)"};
    }
    const auto reply = webview::Json::parse(*answer);
    return reply["ok"].get<bool>() ? Reply{true, reply["value"]} : Reply{false, reply["error"]};
  }

  // The messages delivered to callback `id`, in order.
  std::vector<webview::Json> messages_for(std::int64_t id) const {
    std::vector<webview::Json> out;
    for (const auto& pair : delivered) {
      if (pair[0] == id) out.push_back(pair[1]);
    }
    return out;
  }

  std::vector<webview::Json> delivered;

 private:
  webview::Bridge bridge_;
};

}  // namespace mireval::test
