#include "webview/plugins/http_plugin.hpp"

#include <fmt/format.h>

#include <atomic>
#include <memory>

#include "base/base64.hpp"
#include "platform/http_client.hpp"
#include "webview/background.hpp"
#include "webview/bridge.hpp"
#include "webview/call_args.hpp"
#include "webview/plugins/http_body.hpp"
#include "webview/plugins/http_scope.hpp"

namespace mireval::webview {
namespace {

// A request made by "fetch" and not yet answered by "fetch_send".
struct PendingRequest : Resource {
  platform::HttpRequest request;
  std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> sent{false};
};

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

// The request that the call's clientConfig describes; a fault of it leaves `in` false.
platform::HttpRequest request_from(CallArgs& in) {
  platform::HttpRequest request;
  const Json* found = in.value("clientConfig");
  if (found == nullptr || !found->is_object()) {
    in.reject("clientConfig", "expected an object");
    return request;
  }
  const Json& config = *found;
  const auto refuse = [&](const char* detail) {
    in.reject("clientConfig", detail);
    return request;
  };
  if (config.contains("method") && !config["method"].is_null()) {
    if (!config["method"].is_string() || !is_token(config["method"].get_ref<const std::string&>())) {
      return refuse("method must be an HTTP method name");
    }
    request.method = config["method"].get<std::string>();
  }
  if (!config.contains("url") || !config["url"].is_string()) return refuse("url must be a text");
  request.url = config["url"].get<std::string>();
  if (config.contains("headers") && !config["headers"].is_null()) {
    const Json& headers = config["headers"];
    if (!headers.is_array()) return refuse("headers must be a list");
    for (const Json& pair : headers) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        return refuse("each header must be [name, value]");
      }
      request.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  }
  if (config.contains("data") && !config["data"].is_null()) {
    auto body =
        config["data"].is_string() ? base::base64_decode(config["data"].get_ref<const std::string&>()) : std::nullopt;
    if (!body) return refuse("data must be base64 text or null");
    request.body = std::move(*body);
  }
  return request;
}

Json head_json(const platform::HttpResponseHead& head, std::int64_t body_rid) {
  Json headers = Json::array();
  for (const auto& [name, value] : head.headers) headers.push_back(Json::array({name, value}));
  return Json{{"status", head.status},
              {"statusText", head.reason},
              {"url", head.final_url},
              {"headers", std::move(headers)},
              {"rid", body_rid}};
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
  CallArgs in(call.command, call.payload);
  auto request = request_from(in);
  if (!in) return error_answer(in.error());
  if (auto refusal = check_http_scope(call.scope, request.url)) return error_answer(*refusal);
  request.check_redirect = [scope = call.scope](const std::string& url) { return check_http_scope(scope, url); };
  auto pending = std::make_shared<PendingRequest>();
  request.cancelled = [flag = pending->cancelled] { return flag->load(); };
  pending->request = std::move(request);
  return ok_answer(call.bridge.resources().add(pending));
}

void HttpPlugin::send(PluginCall& call) {
  CallArgs in(call.command, call.payload);
  const auto rid = in.id("rid", "a request id");
  if (!in) return call.respond(error_answer(in.error()));
  auto pending = call.bridge.resources().get<PendingRequest>(rid);
  if (!pending || pending->sent.exchange(true)) return call.respond(error_answer(invalid_rid(rid)));
  if (*pending->cancelled) {
    call.bridge.resources().close(rid);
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
      "an HTTP request", [&bridge, rid, pending, respond] { transfer(bridge, rid, pending, respond); },
      [&] { respond(error_answer("unable to start the request's thread")); });
}

void HttpPlugin::read_body(PluginCall& call) {
  CallArgs in(call.command, call.payload);
  const auto rid = in.id("rid", "a body id");
  if (!in) return call.respond(error_answer(in.error()));
  auto body = call.bridge.resources().get<HttpBody>(rid);
  if (!body) return call.respond(error_answer(invalid_rid(rid)));
  ResourceTable& resources = call.bridge.resources();
  const bool reading = body->read([&resources, rid, respond = call.respond](HttpBody::Piece piece) {
    // A body read to its end, or failed, is forgotten.
    if (piece.done || piece.error) resources.close(rid);
    if (piece.error) return respond(error_answer(*piece.error));
    respond(ok_answer(Json{{"data", base::base64_encode(piece.bytes)}, {"done", piece.done}}));
  });
  if (!reading) call.respond(error_answer("a read of this response body is already waiting"));
}

Answer HttpPlugin::cancel_body(PluginCall& call) {
  CallArgs in(call.command, call.payload);
  const auto rid = in.id("rid", "a body id");
  if (!in) return error_answer(in.error());
  auto body = call.bridge.resources().get<HttpBody>(rid);
  if (!body) return error_answer(invalid_rid(rid));
  call.bridge.resources().close(rid);
  body->cancel();
  return ok_answer(nullptr);
}

Answer HttpPlugin::cancel(PluginCall& call) {
  CallArgs in(call.command, call.payload);
  const auto rid = in.id("rid", "a request id");
  if (!in) return error_answer(in.error());
  auto pending = call.bridge.resources().get<PendingRequest>(rid);
  if (!pending) return error_answer(invalid_rid(rid));
  *pending->cancelled = true;
  return ok_answer(nullptr);
}

}  // namespace mireval::webview
