// A small HTTP/1.1 server on 127.0.0.1 for tests: each path answers a scripted response
// (status, headers, body, a stall, a cut-off body), one request per connection.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mireval::test {

struct ScriptedResponse {
  // Chainable: reply(302).header("Location", "/new").
  ScriptedResponse& header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  ScriptedResponse& announce_length(std::size_t length) {
    content_length = length;
    return *this;
  }
  ScriptedResponse& stall_head(std::chrono::milliseconds delay) {
    stall_before_head = delay;
    return *this;
  }
  ScriptedResponse& stall_body(std::chrono::milliseconds delay) {
    stall_after_head = delay;
    return *this;
  }

  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Announce this Content-Length instead of the body's size (more than the body: a cut-off
  // answer, the connection closes after the body).
  std::optional<std::size_t> content_length;
  std::chrono::milliseconds stall_before_head{0};
  std::chrono::milliseconds stall_after_head{0};
};

inline ScriptedResponse reply(int status, std::string body = "") {
  ScriptedResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

struct RecordedRequest {
  std::string method;
  std::string target;  // as on the request line
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::string header(const std::string& lower_case_name) const;  // empty when absent
};

class LocalHttpServer {
 public:
  LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;
  ~LocalHttpServer();

  // Paths without a route answer 404 with an empty body.
  void route(const std::string& path, ScriptedResponse response);
  // "http://127.0.0.1:PORT" followed by `path`.
  std::string url(const std::string& path = "") const;
  int port() const { return port_; }
  std::vector<RecordedRequest> requests() const;
  int count(const std::string& path) const;  // requests seen for a path

 private:
  void accept_loop();
  void serve(std::intptr_t client);
  bool wait_unless_stopped(std::chrono::milliseconds delay);

  std::intptr_t listen_socket_ = -1;  // a socket of either platform
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable stop_signal_;
  std::map<std::string, ScriptedResponse> routes_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace mireval::test
