// Calls plug-ins through a bridge as the page does, with a fake desktop behind it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "webview/bridge.hpp"
#include "webview/plugins/fake_desktop.hpp"

namespace mireval::test {

class PluginFixture : public ::testing::Test {
 protected:
  PluginFixture() { bridge_.set_desktop(&desktop_); }

  // The answer text of the call, or "(no answer)" while it is still open.
  std::string invoke(const std::string& cmd, const webview::Json& payload = webview::Json::object()) {
    auto answer = std::make_shared<std::string>("(no answer)");
    bridge_.handle_message(webview::Json{{"cmd", cmd}, {"payload", payload}}.dump(), {"main", true},
                           [answer](std::string text) { *answer = std::move(text); });
    last_answer_ = answer;
    drain();
    return *answer;
  }

  // The answer of the last call after what the test did since.
  std::string last_answer() {
    drain();
    return *last_answer_;
  }

  void drain() {
    for (int turn = 0; turn < 4; ++turn)
      bridge_.queue().drain_turn([](const std::string&, const auto& done) { done(); });
  }

  webview::Bridge bridge_;
  FakeDesktop desktop_;
  std::shared_ptr<std::string> last_answer_;
};

}  // namespace mireval::test
