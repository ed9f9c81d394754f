// The bridge between the page and the native side, independent of the web engine: it reads
// the page's call messages, routes them (event listeners, resources, plug-ins, the
// application's command handler), and sends answers, events and channel messages through
// the one outgoing queue. The message format is written down in docs/bridge.md.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "webview/call.hpp"
#include "webview/desktop_services.hpp"
#include "webview/outgoing_queue.hpp"
#include "webview/plugin.hpp"
#include "webview/resources.hpp"

namespace mireval::webview {

// The handler of every call whose name does not begin with "plugin:". True when it took the
// call over; false leaves it untouched ("Command {} not found").
using CommandHandler = std::function<bool(const std::string& name, Json payload, Responder responder)>;

// Decides whether a call may pass: the scope it is granted, or the rejection text.
using PermissionCheck =
    std::function<std::expected<CallScope, std::string>(const std::string& name, const CallOrigin& origin)>;

// Asked what to do with an address the page wants to open in a new window; the bridge never
// gives such a window a view of its own.
using NewWindowHandler = std::function<void(const std::string& url)>;

// A callback of the page that receives an ordered stream of messages for one call.
class Channel {
 public:
  Channel(OutgoingQueue& queue, std::int64_t id) : queue_(&queue), id_(id) {}
  std::int64_t id() const { return id_; }
  void send(const Json& message) const;

 private:
  OutgoingQueue* queue_;
  std::int64_t id_;
};

class Bridge {
 public:
  Bridge() = default;
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Set up before the window opens; not changed afterwards.
  void set_command_handler(CommandHandler handler) { command_handler_ = std::move(handler); }
  void set_permission_check(PermissionCheck check) { permission_check_ = std::move(check); }
  void set_new_window_handler(NewWindowHandler handler) { new_window_handler_ = std::move(handler); }
  PluginTable& plugins() { return plugins_; }
  // The framework's own services ("plugin:app|..."), routed like plug-ins but not among them.
  PluginTable& core_services() { return core_services_; }
  ResourceTable& resources() { return resources_; }
  OutgoingQueue& queue() { return queue_; }

  // Main thread: one message text of the page. `reply` receives the answer text on the main
  // thread, exactly once, in order with everything else the queue carries.
  void handle_message(const std::string& text, const CallOrigin& origin, std::function<void(std::string)> reply);

  // Any thread: event `name` to every listener of it.
  void emit(const std::string& name, const Json& payload);
  // Any thread: drops what of event `name` has not yet left for the page (see OutgoingQueue).
  void withdraw_event(const std::string& name);
  // Any thread: event `name` to listeners of any target and those of window `label`.
  void emit_to(const std::string& label, const std::string& name, const Json& payload);

  // The channel that an argument names ("__CHANNEL__:{id}"), if it names one.
  std::optional<Channel> channel_from(const Json& argument);

  // Main thread: the page was replaced; its listeners are gone, and the handler set here learns
  // of it (what the page held natively is let go).
  void reset_page();
  void set_page_reset_handler(std::function<void()> handler) { page_reset_handler_ = std::move(handler); }

  // Main thread: the page asked to open `url` in a new window.
  void open_new_window(const std::string& url) const;

  // The engine backend's services, set when its window exists; null before (and in tests
  // without a window).
  void set_desktop(DesktopServices* desktop) { desktop_ = desktop; }
  DesktopServices* desktop() const { return desktop_; }

  // The text `invoke` on the page parses: {"ok":true,"value":...} or {"ok":false,"error":...}.
  static std::string reply_text(const Answer& answer);

 private:
  struct Listener {
    std::int64_t id;
    std::int64_t handler;
    std::optional<std::string> window_label;  // nothing: any target
  };

  void route(const std::string& name, Json payload, const CallOrigin& origin, Responder responder);
  Answer listen(const Json& payload);
  Answer unlisten(const Json& payload);
  Answer close_resource(const Json& payload);
  void send_event(const std::optional<std::string>& label, const std::string& name, const Json& payload);

  CommandHandler command_handler_;
  PermissionCheck permission_check_;
  NewWindowHandler new_window_handler_;
  std::function<void()> page_reset_handler_;
  PluginTable core_services_;
  DesktopServices* desktop_ = nullptr;
  ResourceTable resources_;
  OutgoingQueue queue_;

  std::mutex listeners_mutex_;
  std::map<std::string, std::vector<Listener>, std::less<>> listeners_;
  std::int64_t next_listener_id_ = 1;
  // Each event name that was sent, with the number of its stream in the queue.
  std::map<std::string, std::uint64_t, std::less<>> event_streams_;
  // Declared last, so destroyed first: plug-ins wait for their own threads, which still
  // answer through the queue and use the resources.
  PluginTable plugins_;
};

}  // namespace mireval::webview
