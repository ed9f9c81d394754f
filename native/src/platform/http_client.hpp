// The HTTP client: requests with streamed response bodies, default headers, a total timeout
// per request, redirects (http and https only, at most 10) and the proxy of the environment,
// else of the system's settings.
// Only http and https addresses are fetched, the first one included. A test build may trust the
// certificate authorities of the TEST_CA_BUNDLE setting in place of the system's.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mireval::platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  // Sent with the request, after the client's own (a header named here replaces the client's).
  // A name or value holding a line break is refused.
  HttpHeaders headers;
  std::optional<std::string> body;
  // The whole request, from connecting to the last body byte; none: no limit.
  std::optional<std::chrono::milliseconds> total_timeout;
  // How long the transfer may go on receiving next to nothing (under one byte a second) before
  // it fails; none: no limit. Whole seconds.
  std::optional<std::chrono::seconds> idle_timeout;
  bool follow_redirects = true;
  // Asked before a redirect is followed, with the address it leads to: a text refuses it, and
  // the request then fails with that text.
  std::function<std::optional<std::string>(const std::string& url)> check_redirect;
  // Polled while the request runs (at least about once a second): true stops it, and the
  // request fails with "the request was cancelled".
  std::function<bool()> cancelled;
};

struct HttpResponseHead {
  int status = 0;
  std::string reason;     // the standard reason phrase, "<unknown status code>" for others
  HttpHeaders headers;    // of the final response, in arrival order, values without outer blanks
  std::string final_url;  // after redirects

  // The first value of a header, by case-insensitive name.
  std::optional<std::string> header(std::string_view name) const;
};

enum class HttpPhase {
  Setup,    // the request could not be prepared: no client, a refused header
  Connect,  // before a connection stood (the address, name lookup, connection, TLS)
  Headers,  // connected, before the final response's head was in (redirects included)
  Body,     // while the final response's body was read
};

struct HttpError {
  HttpPhase phase;
  std::string message;  // worded as the HTTP library words it
};

// Called once the final response's headers are in; answer false to stop the transfer.
using HttpHeadHandler = std::function<bool(const HttpResponseHead&)>;
// Called for each piece of the body; answer false to stop the transfer.
using HttpBodySink = std::function<bool(std::string_view piece)>;

// Sends the request and streams the final response's body into `sink`. When `on_head` or
// `sink` stops the transfer, the answer is the head: the caller knows why it stopped.
// Responses of every status are answers; only transport failures are errors.
std::expected<HttpResponseHead, HttpError> http_stream(const HttpRequest& request, const HttpHeadHandler& on_head,
                                                       const HttpBodySink& sink);

struct HttpResponse {
  HttpResponseHead head;
  std::string body;
};

// The same, with the whole body held in memory.
std::expected<HttpResponse, HttpError> http_fetch(const HttpRequest& request);

}  // namespace mireval::platform
