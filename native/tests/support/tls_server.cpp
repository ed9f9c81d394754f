#include "support/tls_server.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "platform/environment.hpp"

namespace mireval::test {
namespace {

void openssl(const std::vector<std::string>& args) {
  const Run result = run("openssl", args, platform::env_store::snapshot());
  if (result.exit_code != 0) throw std::runtime_error("openssl failed: " + result.err);
}

// A certificate authority and a certificate for 127.0.0.1 signed by it, in `dir`.
void make_certificates(const TempDir& dir) {
  const std::string d = dir.path().string();
  const std::vector<std::string> ec_key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  std::vector<std::string> ca = {"req",     "-x509",       "-days", "2",          "-subj", "/CN=Mireval Test CA",
                                 "-keyout", d + "/ca.key", "-out",  d + "/ca.pem"};
  ca.insert(ca.begin() + 2, ec_key.begin(), ec_key.end());
  openssl(ca);
  std::vector<std::string> csr = {"req",  "-subj",          "/CN=127.0.0.1", "-keyout", d + "/server.key",
                                  "-out", d + "/server.csr"};
  csr.insert(csr.begin() + 1, ec_key.begin(), ec_key.end());
  openssl(csr);
  write_file(dir / "ext.cnf", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
  openssl({"x509", "-req", "-in", d + "/server.csr", "-CA", d + "/ca.pem", "-CAkey", d + "/ca.key", "-CAcreateserial",
           "-days", "2", "-extfile", d + "/ext.cnf", "-out", d + "/server.pem"});
}

}  // namespace

TlsServer::TlsServer() {
  make_certificates(dir_);
  int to_child[2];
  int from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe failed");
  const std::string script = std::string(MIREVAL_TESTS_SOURCE_DIR) + "/support/tls_proxy.py";
  const std::string cert = (dir_ / "server.pem").string();
  const std::string key = (dir_ / "server.key").string();
  const std::string target = std::to_string(plain_.port());
  proxy_ = fork();
  if (proxy_ == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    close(to_child[1]);
    close(from_child[0]);
    execl("/usr/bin/python3", "python3", script.c_str(), cert.c_str(), key.c_str(), target.c_str(), nullptr);
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  proxy_stdin_ = to_child[1];
  std::string line;
  char c = 0;
  while (read(from_child[0], &c, 1) == 1 && c != '\n') line += c;
  close(from_child[0]);
  port_ = line.empty() ? 0 : std::stoi(line);
  if (port_ == 0) throw std::runtime_error("the TLS front did not start");
  platform::env_store::set("MIREVAL_TEST_CA_BUNDLE", (dir_ / "ca.pem").string());
  platform::env_store::set("no_proxy", "127.0.0.1,localhost");
}

TlsServer::~TlsServer() {
  platform::env_store::remove("MIREVAL_TEST_CA_BUNDLE");
  close(proxy_stdin_);
  kill(proxy_, SIGTERM);
  waitpid(proxy_, nullptr, 0);
}

std::string TlsServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace mireval::test
