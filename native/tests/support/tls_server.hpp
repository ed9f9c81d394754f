// A TLS test server on 127.0.0.1: the scripted LocalHttpServer behind a TLS front (python3's
// ssl module), with a certificate for 127.0.0.1 from a certificate authority made for the run
// (openssl). While one exists, the HTTP client trusts that authority (TEST_CA_BUNDLE).
#pragma once

#include <string>
#include <sys/types.h>

#include "support/local_http_server.hpp"
#include "support/test_support.hpp"

namespace mireval::test {

class TlsServer {
 public:
  TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;
  ~TlsServer();

  void route(const std::string& path, ScriptedResponse response) { plain_.route(path, std::move(response)); }
  // "https://127.0.0.1:PORT" followed by `path`.
  std::string url(const std::string& path = "") const;
  int count(const std::string& path) const { return plain_.count(path); }
  std::vector<RecordedRequest> requests() const { return plain_.requests(); }
  const LocalHttpServer& plain() const { return plain_; }

 private:
  TempDir dir_;
  LocalHttpServer plain_;
  pid_t proxy_ = -1;
  int proxy_stdin_ = -1;
  int port_ = 0;
};

}  // namespace mireval::test
