#include "webview/http_plugin.hpp"

#include <fmt/format.h>

#include <atomic>
#include <memory>

#include "base/base64.hpp"
#include "platform/http_client.hpp"
#include "webview/background.hpp"
#include "webview/bridge.hpp"
#include "webview/http_body.hpp"

namespace mireval::webview {
namespace {

// A request made by "fetch" and not yet answered by "fetch_send".
struct PendingRequest : Resource {
  platform::HttpRequest request;
  std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> sent{false};
};

std::string invalid_args(const char* key, const std::string& command, const char* detail) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail);
}

std::optional<std::int64_t> rid_of(const Json& payload) {
  if (!payload.is_object() || !payload.contains("rid") || !payload["rid"].is_number_integer()) return std::nullopt;
  return payload["rid"].get<std::int64_t>();
}

std::string invalid_rid(std::int64_t rid) { return fmt::format("resource id {} is invalid", rid); }

// An HTTP method is a token: no blanks or line breaks that could rewrite the request line.
bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// The request that clientConfig describes, or the reason it is none.
std::expected<platform::HttpRequest, std::string> request_from(const Json& config, const std::string& command) {
  if (!config.is_object()) return std::unexpected(invalid_args("clientConfig", command, "expected an object"));
  platform::HttpRequest request;
  if (config.contains("method") && !config["method"].is_null()) {
    if (!config["method"].is_string() || !is_token(config["method"].get_ref<const std::string&>())) {
      return std::unexpected(invalid_args("clientConfig", command, "method must be an HTTP method name"));
    }
    request.method = config["method"].get<std::string>();
  }
  if (!config.contains("url") || !config["url"].is_string()) {
    return std::unexpected(invalid_args("clientConfig", command, "url must be a text"));
  }
  request.url = config["url"].get<std::string>();
  if (config.contains("headers") && !config["headers"].is_null()) {
    const Json& headers = config["headers"];
    if (!headers.is_array()) return std::unexpected(invalid_args("clientConfig", command, "headers must be a list"));
    for (const Json& pair : headers) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        return std::unexpected(invalid_args("clientConfig", command, "each header must be [name, value]"));
      }
      request.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  }
  if (config.contains("data") && !config["data"].is_null()) {
    auto body = config["data"].is_string() ? base::base64_decode(config["data"].get_ref<const std::string&>())
                                           : std::nullopt;
    if (!body) return std::unexpected(invalid_args("clientConfig", command, "data must be base64 text or null"));
    request.body = std::move(*body);
  }
  return request;
}

Json head_json(const platform::HttpResponseHead& head, std::int64_t body_rid) {
  Json headers = Json::array();
  for (const auto& [name, value] : head.headers) headers.push_back(Json::array({name, value}));
  return Json{{"status", head.status}, {"statusText", head.reason}, {"url", head.final_url},
              {"headers", std::move(headers)}, {"rid", body_rid}};
}

// Runs the request on the calling thread: answers `respond` with the head once it is in, then
// feeds the body; a failure before the head is the call's rejection, after it the body's.
void transfer(Bridge& bridge, std::int64_t request_rid, std::shared_ptr<PendingRequest> pending,
              const Responder& respond) {
  auto body = std::make_shared<HttpBody>(pending->cancelled);
  bool answered = false;
  auto result = platform::http_stream(
      pending->request,
      [&](const platform::HttpResponseHead& head) {
        respond(ok_answer(head_json(head, bridge.resources().add(body))));
        answered = true;
        return true;
      },
      [&](std::string_view piece) { return body->write(piece); });
  bridge.resources().close(request_rid);
  if (!answered) {
    respond(error_answer(result ? "the request ended without a response" : result.error().message));
    return;
  }
  if (*pending->cancelled) {
    body->fail("the request was cancelled");
  } else if (result) {
    body->finish();
  } else {
    body->fail(result.error().message);
  }
}

}  // namespace

HttpPlugin::~HttpPlugin() {
  std::lock_guard lock(flags_mutex_);
  for (const auto& weak : cancel_flags_) {
    if (auto flag = weak.lock()) *flag = true;
  }
}

bool HttpPlugin::handle(PluginCall& call) {
  if (call.command == "fetch") {
    call.respond(fetch(call));
  } else if (call.command == "fetch_send") {
    send(call);
  } else if (call.command == "fetch_read_body") {
    read_body(call);
  } else if (call.command == "fetch_cancel_body") {
    call.respond(cancel_body(call));
  } else if (call.command == "fetch_cancel") {
    call.respond(cancel(call));
  } else {
    return false;
  }
  return true;
}

Answer HttpPlugin::fetch(PluginCall& call) {
  const Json config = call.payload.is_object() ? call.payload.value("clientConfig", Json()) : Json();
  auto request = request_from(config, "fetch");
  if (!request) return error_answer(request.error());
  if (auto refusal = check_http_scope(scope_, request->url)) return error_answer(*refusal);
  request->check_redirect = [scope = scope_](const std::string& url) { return check_http_scope(scope, url); };
  auto pending = std::make_shared<PendingRequest>();
  request->cancelled = [flag = pending->cancelled] { return flag->load(); };
  pending->request = std::move(*request);
  return ok_answer(call.bridge.resources().add(pending));
}

void HttpPlugin::send(PluginCall& call) {
  const auto rid = rid_of(call.payload);
  if (!rid) return call.respond(error_answer(invalid_args("rid", "fetch_send", "a request id")));
  auto pending = call.bridge.resources().get<PendingRequest>(*rid);
  if (!pending || pending->sent.exchange(true)) return call.respond(error_answer(invalid_rid(*rid)));
  if (*pending->cancelled) {
    call.bridge.resources().close(*rid);
    return call.respond(error_answer("the request was cancelled"));
  }
  {
    std::lock_guard lock(flags_mutex_);
    std::erase_if(cancel_flags_, [](const auto& flag) { return flag.expired(); });
    cancel_flags_.push_back(pending->cancelled);
  }
  Bridge& bridge = call.bridge;
  Responder respond = call.respond;
  jobs_.run(
      "an HTTP request", [&bridge, rid = *rid, pending, respond] { transfer(bridge, rid, pending, respond); },
      [&] { respond(error_answer("unable to start the request's thread")); });
}

void HttpPlugin::read_body(PluginCall& call) {
  const auto rid = rid_of(call.payload);
  if (!rid) return call.respond(error_answer(invalid_args("rid", "fetch_read_body", "a body id")));
  auto body = call.bridge.resources().get<HttpBody>(*rid);
  if (!body) return call.respond(error_answer(invalid_rid(*rid)));
  ResourceTable& resources = call.bridge.resources();
  const bool reading = body->read([&resources, rid = *rid, respond = call.respond](HttpBody::Piece piece) {
    // A body read to its end, or failed, is forgotten.
    if (piece.done || piece.error) resources.close(rid);
    if (piece.error) return respond(error_answer(*piece.error));
    respond(ok_answer(Json{{"data", base::base64_encode(piece.bytes)}, {"done", piece.done}}));
  });
  if (!reading) call.respond(error_answer("a read of this response body is already waiting"));
}

Answer HttpPlugin::cancel_body(PluginCall& call) {
  const auto rid = rid_of(call.payload);
  if (!rid) return error_answer(invalid_args("rid", "fetch_cancel_body", "a body id"));
  auto body = call.bridge.resources().get<HttpBody>(*rid);
  if (!body) return error_answer(invalid_rid(*rid));
  call.bridge.resources().close(*rid);
  body->cancel();
  return ok_answer(nullptr);
}

Answer HttpPlugin::cancel(PluginCall& call) {
  const auto rid = rid_of(call.payload);
  if (!rid) return error_answer(invalid_args("rid", "fetch_cancel", "a request id"));
  auto pending = call.bridge.resources().get<PendingRequest>(*rid);
  if (!pending) return error_answer(invalid_rid(*rid));
  *pending->cancelled = true;
  return ok_answer(nullptr);
}

}  // namespace mireval::webview
