// The HTTP client on libcurl.
//
// The same code serves a Windows build, whose libcurl is built with Schannel (TLS through the
// system certificate store). The proxy is the environment's, else the system's settings.
#include "platform/http_client.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "base/http_status.hpp"
#include "base/url.hpp"
#include "platform/build_settings.hpp"
#include "platform/curl/env_proxy.hpp"

namespace mireval::platform {
namespace {

constexpr long kMaxRedirects = 10;
constexpr long kReceiveBufferBytes = 256 * 1024;

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

std::expected<void, std::string> global_init() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK) return std::unexpected(std::string(curl_easy_strerror(result)));
  return {};
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

bool has_line_break(std::string_view text) {
  return text.find('\r') != std::string_view::npos || text.find('\n') != std::string_view::npos ||
         text.find('\0') != std::string_view::npos;
}

// One transfer's state, shared with libcurl's callbacks.
struct Transfer {
  CURL* curl = nullptr;
  bool follow_redirects = true;
  const HttpHeadHandler* on_head = nullptr;
  const HttpBodySink* sink = nullptr;
  const HttpRequest* request = nullptr;

  HttpResponseHead head;  // the response being received; the final one once delivered
  bool saw_response = false;
  bool head_delivered = false;
  bool stopped_by_caller = false;
  bool cancelled = false;
  std::optional<std::string> callback_failure;
};

// Whether the response whose head just ended is one libcurl goes past: an interim 1xx, or a
// redirect that it follows (libcurl follows every 3xx that names a non-empty Location).
bool is_passed_over(const Transfer& t, long status) {
  if (status / 100 == 1) return true;
  if (!t.follow_redirects || status / 100 != 3) return false;
  const auto location = t.head.header("location");
  return location && !location->empty();
}

// A redirect about to be followed: the caller may refuse where it leads.
bool redirect_allowed(Transfer& t, const char* current_url) {
  if (!t.request->check_redirect) return true;
  auto next = base::resolve_url(current_url != nullptr ? current_url : "", t.head.header("location").value_or(""));
  if (!next) {
    t.callback_failure = next.error();
    return false;
  }
  if (auto refusal = t.request->check_redirect(*next)) {
    t.callback_failure = *refusal;
    return false;
  }
  return true;
}

// The end of a response head: hands the final one to the caller; a redirect that libcurl
// will follow is first put to the caller's check.
bool end_of_head(Transfer& t) {
  long status = 0;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  char* effective_url = nullptr;
  curl_easy_getinfo(t.curl, CURLINFO_EFFECTIVE_URL, &effective_url);
  if (is_passed_over(t, status)) return status / 100 != 3 || redirect_allowed(t, effective_url);
  t.head.status = static_cast<int>(status);
  t.head.reason = base::reason_phrase(t.head.status);
  t.head.final_url = effective_url != nullptr ? effective_url : "";
  t.head_delivered = true;
  if (*t.on_head && !(*t.on_head)(t.head)) {
    t.stopped_by_caller = true;
    return false;
  }
  return true;
}

std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  try {
    t.saw_response = true;
    HttpHeaders& headers = t.head.headers;
    const std::string_view raw(data, length);
    if (raw.starts_with("HTTP/")) {  // the status line of a new response
      headers.clear();
      return length;
    }
    if (raw == "\r\n" || raw == "\n") return end_of_head(t) ? length : 0;
    if (raw.front() == ' ' || raw.front() == '\t') {  // a folded continuation line
      if (!headers.empty()) {
        headers.back().second += ' ';
        headers.back().second += trim_blanks(raw);
      }
      return length;
    }
    const std::size_t colon = raw.find(':');
    if (colon == std::string_view::npos) return length;
    headers.emplace_back(std::string(raw.substr(0, colon)), std::string(trim_blanks(raw.substr(colon + 1))));
    return length;
  } catch (const std::exception& e) {
    t.callback_failure = e.what();
  } catch (...) {
    t.callback_failure = "unknown failure in the response handler";
  }
  return 0;
}

std::size_t on_body_piece(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (!t.head_delivered || !*t.sink) return length;  // the body of a response that is not the final one
  try {
    if ((*t.sink)(std::string_view(data, length))) return length;
    t.stopped_by_caller = true;
  } catch (const std::exception& e) {
    t.callback_failure = e.what();
  } catch (...) {
    t.callback_failure = "unknown failure in the body sink";
  }
  return 0;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  try {
    if (t.request->cancelled && t.request->cancelled()) t.cancelled = true;
  } catch (...) {
    t.cancelled = true;
  }
  return t.cancelled ? 1 : 0;
}

HttpPhase failed_phase(const Transfer& t) {
  if (t.head_delivered) return HttpPhase::Body;
  curl_off_t pretransfer_us = 0;
  curl_easy_getinfo(t.curl, CURLINFO_PRETRANSFER_TIME_T, &pretransfer_us);
  if (t.saw_response || pretransfer_us > 0) return HttpPhase::Headers;
  return HttpPhase::Connect;
}

// Sets every option of the request; answers libcurl's text for the first one refused.
std::expected<HeaderList, std::string> configure(CURL* curl, const HttpRequest& request, Transfer& transfer,
                                                 char* error_buffer, const ProxyChoice& proxy) {
  CURLcode rc = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(curl, option, value);
  };

  HeaderList headers;
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || name.find(':') != std::string::npos || has_line_break(name) || has_line_break(value)) {
      return std::unexpected("invalid request header \"" + name + "\"");
    }
    // libcurl sends "Name;" as a header with an empty value ("Name:" would remove it).
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* list = curl_slist_append(headers.get(), line.c_str());
    if (list == nullptr) return std::unexpected(std::string(curl_easy_strerror(CURLE_OUT_OF_MEMORY)));
    (void)headers.release();  // the same list, now one entry longer
    headers.reset(list);
  }

  set(CURLOPT_ERRORBUFFER, error_buffer);
  set(CURLOPT_URL, request.url.c_str());
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  set(CURLOPT_MAXREDIRS, kMaxRedirects);
  set(CURLOPT_PROXY, proxy.proxy.c_str());
  if (!proxy.no_proxy.empty()) set(CURLOPT_NOPROXY, proxy.no_proxy.c_str());
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);  // a proxy's CONNECT answer is not the response
  set(CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  if (request.total_timeout) set(CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout->count()));
  if (request.idle_timeout) {
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.idle_timeout->count()));
  }
  if (headers) set(CURLOPT_HTTPHEADER, headers.get());

  if (request.method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else if (request.body || request.method == "POST") {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body ? request.body->size() : 0));
    set(CURLOPT_POSTFIELDS, request.body ? request.body->data() : "");
    if (request.method != "POST") set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "GET") {
    set(CURLOPT_HTTPGET, 1L);
  } else {
    set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  if constexpr (settings::kOverridesEnabled) {
    const std::string ca_bundle = platform::setting_value(settings::TEST_CA_BUNDLE);
    if (!ca_bundle.empty()) set(CURLOPT_CAINFO, ca_bundle.c_str());
  }
  if (request.cancelled) {
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &on_progress);
    set(CURLOPT_XFERINFODATA, &transfer);
  }
  set(CURLOPT_HEADERFUNCTION, &on_header_line);
  set(CURLOPT_HEADERDATA, &transfer);
  set(CURLOPT_WRITEFUNCTION, &on_body_piece);
  set(CURLOPT_WRITEDATA, &transfer);
  if (rc != CURLE_OK) return std::unexpected(std::string(curl_easy_strerror(rc)));
  return headers;
}

}  // namespace

std::expected<HttpResponseHead, HttpError> http_stream(const HttpRequest& request, const HttpHeadHandler& on_head,
                                                       const HttpBodySink& sink) {
  if (auto init = global_init(); !init) return std::unexpected(HttpError{HttpPhase::Setup, init.error()});
  CurlHandle curl(curl_easy_init());
  if (!curl) return std::unexpected(HttpError{HttpPhase::Setup, curl_easy_strerror(CURLE_FAILED_INIT)});

  Transfer transfer;
  transfer.curl = curl.get();
  transfer.follow_redirects = request.follow_redirects;
  transfer.on_head = &on_head;
  transfer.sink = &sink;
  transfer.request = &request;
  char error_buffer[CURL_ERROR_SIZE] = {};
  const ProxyChoice proxy = choose_proxy(request.url, env_store::snapshot(), system_proxy_settings());
  auto headers = configure(curl.get(), request, transfer, error_buffer, proxy);
  if (!headers) return std::unexpected(HttpError{HttpPhase::Setup, headers.error()});

  const CURLcode rc = curl_easy_perform(curl.get());
  if (transfer.callback_failure) return std::unexpected(HttpError{failed_phase(transfer), *transfer.callback_failure});
  if (transfer.cancelled) return std::unexpected(HttpError{failed_phase(transfer), "the request was cancelled"});
  if (transfer.stopped_by_caller) return transfer.head;
  if (rc != CURLE_OK) {
    std::string message = error_buffer[0] != '\0' ? std::string(error_buffer) : std::string(curl_easy_strerror(rc));
    return std::unexpected(HttpError{failed_phase(transfer), std::move(message)});
  }
  if (!transfer.head_delivered) {
    return std::unexpected(HttpError{HttpPhase::Headers, curl_easy_strerror(CURLE_GOT_NOTHING)});
  }
  return transfer.head;
}

std::expected<HttpResponse, HttpError> http_fetch(const HttpRequest& request) {
  HttpResponse response;
  auto head = http_stream(request, {}, [&](std::string_view piece) {
    response.body.append(piece);
    return true;
  });
  if (!head) return std::unexpected(head.error());
  response.head = std::move(*head);
  return response;
}

}  // namespace mireval::platform
