// The HTTP plug-in: requests made by the native side on the page's behalf, in the cycle the
// page's client speaks (web/src/bridge/http.ts):
//   fetch {clientConfig: {method, url, headers: [[name, value]], data: base64 or null}} -> request id
//   fetch_send {rid: request id} -> {status, statusText, url, headers, rid: body id}
//   fetch_read_body {rid: body id} -> {data: base64, done}
//   fetch_cancel_body {rid: body id}, fetch_cancel {rid: request id} -> null
// Every address, the first and each redirect's, must be an http or https address that the
// call's scope (granted by the permission check) admits before it is requested.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "webview/background.hpp"
#include "webview/plugin.hpp"

namespace mireval::webview {

class HttpPlugin : public Plugin {
 public:
  HttpPlugin() = default;
  // Stops the requests still running and waits for them.
  ~HttpPlugin() override;
  std::string_view name() const override { return "http"; }
  bool handle(PluginCall& call) override;

 private:
  Answer fetch(PluginCall& call);
  void send(PluginCall& call);
  void read_body(PluginCall& call);
  Answer cancel_body(PluginCall& call);
  Answer cancel(PluginCall& call);

  std::mutex flags_mutex_;
  std::vector<std::weak_ptr<std::atomic<bool>>> cancel_flags_;
  BackgroundJobs jobs_;
};

}  // namespace mireval::webview
