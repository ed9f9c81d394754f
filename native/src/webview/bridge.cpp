#include "webview/bridge.hpp"

#include <fmt/format.h>

#include <exception>
#include <utility>

#include "webview/call_args.hpp"
#include "webview/json_text.hpp"

namespace mireval::webview {
namespace {

std::string dump(const Json& value) { return json_text(value); }

// Event names as the page may use them: letters, digits, "-", "/", ":" and "_".
bool valid_event_name(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

bool json_too_deep(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

Answer ok_answer(const Json& value) { return Answer{true, dump(value)}; }
Answer error_answer(const std::string& text) { return Answer{false, dump(Json(text))}; }

void Channel::send(const Json& message) const { queue_->deliver(id_, dump(message)); }

std::string Bridge::reply_text(const Answer& answer) {
  return answer.ok ? "{\"ok\":true,\"value\":" + answer.json + "}" : "{\"ok\":false,\"error\":" + answer.json + "}";
}

void Bridge::handle_message(const std::string& text, const CallOrigin& origin, std::function<void(std::string)> reply) {
  // Every answer travels through the queue, so it reaches the page after the events queued
  // before it, whichever thread produced it. The reply holds the engine's objects of the
  // message (its script context among them), which only the main thread may release: it is
  // taken out and dropped there once it has run, since copies of the responder live on in the
  // threads that answered and the last of them to go would otherwise release it there.
  auto shared_reply = std::make_shared<std::function<void(std::string)>>(std::move(reply));
  Responder responder = [this, shared_reply](Answer answer) {
    auto task = [shared_reply, text = reply_text(answer)] {
      if (auto once = std::exchange(*shared_reply, nullptr)) once(text);
    };
    if (answer.in_order) {
      queue_.post(std::move(task));
    } else {
      queue_.post_out_of_order(std::move(task));
    }
  };
  if (json_too_deep(text)) {
    responder(error_answer("invalid bridge message: nested too deeply"));
    return;
  }
  const auto mended = with_lone_surrogates_replaced(text);
  Json message = Json::parse(mended ? std::string_view(*mended) : std::string_view(text), nullptr, false);
  const Json* cmd = member(message, "cmd");
  if (message.is_discarded() || cmd == nullptr || !cmd->is_string()) {
    responder(error_answer("invalid bridge message: expected {\"cmd\": text, \"payload\": object}"));
    return;
  }
  const std::string name = cmd->get<std::string>();
  Json payload = Json::object();
  if (auto it = message.find("payload"); it != message.end() && !it->is_null()) payload = std::move(*it);
  try {
    route(name, std::move(payload), origin, responder);
  } catch (const std::exception& e) {
    responder(error_answer(fmt::format("Command {} failed: {}", name, e.what())));
  } catch (...) {
    responder(error_answer(fmt::format("Command {} failed", name)));
  }
}

void Bridge::route(const std::string& name, Json payload, const CallOrigin& origin, Responder responder) {
  CallScope scope;
  if (permission_check_) {
    auto granted = permission_check_(name, origin);
    if (!granted) {
      responder(error_answer(granted.error()));
      return;
    }
    scope = std::move(*granted);
  }
  const std::string_view prefix = "plugin:";
  if (name.compare(0, prefix.size(), prefix) != 0) {
    if (!command_handler_ || !command_handler_(name, std::move(payload), responder)) {
      responder(error_answer(fmt::format("Command {} not found", name)));
    }
    return;
  }
  const std::size_t bar = name.find('|', prefix.size());
  const std::string plugin =
      name.substr(prefix.size(), bar == std::string::npos ? std::string::npos : bar - prefix.size());
  const std::string command = bar == std::string::npos ? "" : name.substr(bar + 1);
  if (plugin == "event" && command == "listen") return responder(listen(payload));
  if (plugin == "event" && command == "unlisten") return responder(unlisten(payload));
  if (plugin == "resources" && command == "close") return responder(close_resource(payload));
  Plugin* handler = plugins_.find(plugin);
  if (handler == nullptr) handler = core_services_.find(plugin);
  if (handler != nullptr && bar != std::string::npos) {
    PluginCall call{command, std::move(payload), origin, std::move(scope), responder, *this};
    if (handler->handle(call)) return;
  }
  responder(error_answer(fmt::format("Command {} not found", name)));
}

Answer Bridge::listen(const Json& payload) {
  CallArgs in("listen", payload);
  const Json* event = in.value("event");
  if (event == nullptr || !event->is_string() || !valid_event_name(event->get<std::string>())) {
    in.reject("event", "an event name of letters, digits, -, /, : and _");
  }
  const std::int64_t handler = in.id("handler", "a callback id");
  std::optional<std::string> label;
  if (const Json* target = in.value("target")) {
    CallArgs of_target = in.within(*target);
    const Json* kind = of_target.value("kind");
    const Json* window = of_target.value("label");
    if (kind != nullptr && kind->is_string() && *kind != "Any") {
      if (window == nullptr || !window->is_string()) {
        in.reject("target", "{kind: \"Any\"} or a window label");
      } else {
        label = window->get<std::string>();
      }
    }
  }
  if (!in) return error_answer(in.error());
  std::lock_guard lock(listeners_mutex_);
  const std::int64_t id = next_listener_id_++;
  listeners_[event->get<std::string>()].push_back(Listener{id, handler, label});
  return ok_answer(Json(id));
}

Answer Bridge::unlisten(const Json& payload) {
  CallArgs in("unlisten", payload);
  const Json* event = in.value("event");
  const std::int64_t id = in.id("eventId", "an event id");
  if (event == nullptr || !event->is_string() || !in) {
    return error_answer("invalid args for command `unlisten`: expected {event, eventId}");
  }
  std::lock_guard lock(listeners_mutex_);
  if (auto it = listeners_.find(event->get<std::string>()); it != listeners_.end()) {
    std::erase_if(it->second, [&](const Listener& listener) { return listener.id == id; });
    if (it->second.empty()) listeners_.erase(it);
  }
  return ok_answer(Json(nullptr));
}

Answer Bridge::close_resource(const Json& payload) {
  CallArgs in("close", payload);
  const std::int64_t rid = in.id("rid", "a resource id");
  if (!in) return error_answer(in.error());
  if (!resources_.close(rid)) return error_answer("resource id " + std::to_string(rid) + " is invalid");
  return ok_answer(Json(nullptr));
}

void Bridge::emit(const std::string& name, const Json& payload) { send_event(std::nullopt, name, payload); }

void Bridge::withdraw_event(const std::string& name) {
  std::lock_guard lock(listeners_mutex_);
  if (auto it = event_streams_.find(name); it != event_streams_.end()) queue_.withdraw(it->second);
}

void Bridge::emit_to(const std::string& label, const std::string& name, const Json& payload) {
  send_event(label, name, payload);
}

void Bridge::send_event(const std::optional<std::string>& label, const std::string& name, const Json& payload) {
  std::lock_guard lock(listeners_mutex_);
  auto it = listeners_.find(name);
  if (it == listeners_.end()) return;
  const std::uint64_t stream = event_streams_.try_emplace(name, event_streams_.size() + 1).first->second;
  const std::string name_json = dump(Json(name));
  const std::string payload_json = dump(payload);
  for (const Listener& listener : it->second) {
    if (label && listener.window_label && *listener.window_label != *label) continue;
    // Queued under the listeners' lock, so two emitters' events keep one order for everyone.
    queue_.deliver(
        listener.handler,
        "{\"event\":" + name_json + ",\"id\":" + std::to_string(listener.id) + ",\"payload\":" + payload_json + "}",
        stream);
  }
}

std::optional<Channel> Bridge::channel_from(const Json& argument) {
  const std::string_view prefix = "__CHANNEL__:";
  if (!argument.is_string()) return std::nullopt;
  const std::string& text = argument.get_ref<const std::string&>();
  if (text.compare(0, prefix.size(), prefix) != 0 || text.size() == prefix.size()) return std::nullopt;
  std::int64_t id = 0;
  for (std::size_t i = prefix.size(); i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9' || id > (INT64_MAX - 9) / 10) return std::nullopt;
    id = id * 10 + (text[i] - '0');
  }
  return Channel(queue_, id);
}

void Bridge::open_new_window(const std::string& url) const {
  if (new_window_handler_) new_window_handler_(url);
}

void Bridge::reset_page() {
  {
    std::lock_guard lock(listeners_mutex_);
    listeners_.clear();
  }
  if (page_reset_handler_) page_reset_handler_();
}

}  // namespace mireval::webview
