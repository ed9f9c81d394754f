#include "support/local_http_server.hpp"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <stdexcept>

#include "base/ascii_case.hpp"
#include "base/http_status.hpp"

namespace mireval::test {
namespace {

// The few socket calls the server makes, on Winsock or on POSIX sockets. A socket travels as
// an intptr_t: Winsock's SOCKET is pointer-sized, and its INVALID_SOCKET converts to -1.
// Clients are served on non-blocking sockets, waited on in short slices, so that a stopping
// server never hangs on a peer that went away (wine's blocking send does not notice a reset).
#ifdef _WIN32
using NativeSocket = SOCKET;
using IoSize = int;
constexpr int kSendFlags = 0;  // Winsock raises no signal on a closed peer

NativeSocket native(std::intptr_t s) { return static_cast<NativeSocket>(s); }

void start_sockets() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
  });
}

// Not inherited: the tests start child processes, which must not hold connections open.
std::intptr_t open_listener() {
  return static_cast<std::intptr_t>(
      WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
}
std::intptr_t accept_client(std::intptr_t listener) {
  const SOCKET client = ::accept(native(listener), nullptr, nullptr);
  u_long non_blocking = 1;
  if (client != INVALID_SOCKET && ::ioctlsocket(client, FIONBIO, &non_blocking) != 0) {
    ::closesocket(client);
    return -1;
  }
  return static_cast<std::intptr_t>(client);
}
int poll_one(pollfd& entry, int timeout_ms) { return WSAPoll(&entry, 1, timeout_ms); }
bool would_block() { return WSAGetLastError() == WSAEWOULDBLOCK; }
void close_socket(std::intptr_t s) { ::closesocket(native(s)); }
#else
using NativeSocket = int;
using IoSize = ssize_t;
constexpr int kSendFlags = MSG_NOSIGNAL;

NativeSocket native(std::intptr_t s) { return static_cast<NativeSocket>(s); }
void start_sockets() {}
std::intptr_t open_listener() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
std::intptr_t accept_client(std::intptr_t listener) {
  return ::accept4(native(listener), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}
int poll_one(pollfd& entry, int timeout_ms) { return ::poll(&entry, 1, timeout_ms); }
bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }
void close_socket(std::intptr_t s) { ::close(native(s)); }
#endif

// Until the socket is ready for `events` (or failed, which the next call reports); false once
// the server stops.
bool wait_ready(std::intptr_t s, short events, const std::atomic<bool>& stopping) {
  while (!stopping) {
    pollfd entry{native(s), events, 0};
    const int n = poll_one(entry, 20);
    if (n != 0) return n > 0;
  }
  return false;
}

bool send_all(std::intptr_t s, std::string_view bytes, const std::atomic<bool>& stopping) {
  while (!bytes.empty()) {
    if (!wait_ready(s, POLLOUT, stopping)) return false;
    const auto size = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
    const IoSize n = ::send(native(s), bytes.data(), size, kSendFlags);
    if (n < 0 && would_block()) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Some bytes into `buffer`; 0 or less at the end of the stream, on an error or once stopping.
IoSize receive(std::intptr_t s, char (&buffer)[8192], const std::atomic<bool>& stopping) {
  for (;;) {
    if (!wait_ready(s, POLLIN, stopping)) return -1;
    const IoSize n = ::recv(native(s), buffer, sizeof buffer, 0);
    if (n >= 0 || !would_block()) return n;
  }
}

// Reads one request: the head, then a body of Content-Length bytes.
bool read_request(std::intptr_t s, RecordedRequest& request, const std::atomic<bool>& stopping) {
  std::string data;
  char buffer[8192];
  std::size_t head_end = std::string::npos;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    const IoSize n = receive(s, buffer, stopping);
    if (n <= 0) return false;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  const std::string head = data.substr(0, head_end);
  std::size_t line_end = head.find("\r\n");
  const std::string request_line = head.substr(0, line_end);
  const std::size_t sp1 = request_line.find(' ');
  const std::size_t sp2 = request_line.find(' ', sp1 + 1);
  request.method = request_line.substr(0, sp1);
  request.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  while (line_end != std::string::npos && line_end < head.size()) {
    const std::size_t next = head.find("\r\n", line_end + 2);
    const std::string line =
        head.substr(line_end + 2, next == std::string::npos ? std::string::npos : next - line_end - 2);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      request.headers.emplace_back(base::ascii_lower(line.substr(0, colon)), value);
    }
    line_end = next;
  }
  const std::string length = request.header("content-length");
  const std::size_t wanted = length.empty() ? 0 : std::stoul(length);
  request.body = data.substr(head_end + 4);
  while (request.body.size() < wanted) {
    const IoSize n = receive(s, buffer, stopping);
    if (n <= 0) return false;
    request.body.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string RecordedRequest::header(const std::string& lower_case_name) const {
  for (const auto& [name, value] : headers) {
    if (name == lower_case_name) return value;
  }
  return {};
}

LocalHttpServer::LocalHttpServer() {
  start_sockets();
  listen_socket_ = open_listener();
  if (listen_socket_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(native(listen_socket_), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(native(listen_socket_), 64) != 0) {
    close_socket(listen_socket_);
    throw std::runtime_error("bind or listen failed");
  }
  socklen_t size = sizeof address;
  ::getsockname(native(listen_socket_), reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

LocalHttpServer::~LocalHttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_signal_.notify_all();
  acceptor_.join();
  for (auto& worker : workers_) worker.join();
  close_socket(listen_socket_);
}

void LocalHttpServer::route(const std::string& path, ScriptedResponse response) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(response);
}

std::string LocalHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<RecordedRequest> LocalHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int LocalHttpServer::count(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(
      std::count_if(requests_.begin(), requests_.end(), [&](const RecordedRequest& r) { return r.target == path; }));
}

bool LocalHttpServer::wait_unless_stopped(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  return !stop_signal_.wait_for(lock, delay, [this] { return stopping_.load(); });
}

void LocalHttpServer::accept_loop() {
  while (!stopping_) {
    pollfd poll_fd{native(listen_socket_), POLLIN, 0};
    if (poll_one(poll_fd, 20) <= 0) continue;
    const std::intptr_t client = accept_client(listen_socket_);
    if (client < 0) continue;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, client] {
      serve(client);
      close_socket(client);
    });
  }
}

void LocalHttpServer::serve(std::intptr_t client) {
  RecordedRequest request;
  if (!read_request(client, request, stopping_)) return;
  ScriptedResponse response;
  response.status = 404;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    const std::string path = request.target.substr(0, request.target.find('?'));
    if (auto it = routes_.find(path); it != routes_.end()) response = it->second;
  }
  if (!wait_unless_stopped(response.stall_before_head)) return;
  std::string head = "HTTP/1.1 " + base::status_text(response.status) + "\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  head += "Content-Length: " + std::to_string(response.content_length.value_or(response.body.size())) + "\r\n";
  head += "Connection: close\r\n\r\n";
  if (!send_all(client, head, stopping_)) return;
  if (!wait_unless_stopped(response.stall_after_head)) return;
  if (request.method != "HEAD") send_all(client, response.body, stopping_);
}

}  // namespace mireval::test
