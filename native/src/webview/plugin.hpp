// Plug-ins: named groups of page commands ("plugin:{name}|{command}"), kept in the order in
// which they are registered.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "webview/call.hpp"

namespace mireval::webview {

class Bridge;

struct PluginCall {
  std::string command;  // the part after "|"
  Json payload;
  CallOrigin origin;
  CallScope scope;  // granted by the permission check
  Responder respond;
  Bridge& bridge;  // events, channels and resources
};

// What a plug-in learns of the application once its configuration is built.
struct PluginSetup {
  Json settings;  // the plug-in's entry of the application's plug-in settings, or null
  std::string app_version;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Called once, before the window opens.
  virtual void setup(const PluginSetup&) {}
  // A script placed in the page after the framework's own, or empty.
  virtual std::string page_script() const { return {}; }
  // Takes the call over and answers it through call.respond, now or later; false when the
  // plug-in has no such command (the call is then untouched).
  virtual bool handle(PluginCall& call) = 0;
};

class PluginTable {
 public:
  void add(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }
  Plugin* find(std::string_view name) const {
    for (const auto& plugin : plugins_) {
      if (plugin->name() == name) return plugin.get();
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Plugin>>& all() const { return plugins_; }
  // Hands each plug-in its entry of `settings` (an object keyed by plug-in name).
  void setup(const Json& settings, const std::string& app_version) {
    for (const auto& plugin : plugins_) {
      const auto it = settings.is_object() ? settings.find(plugin->name()) : settings.end();
      plugin->setup(PluginSetup{it != settings.end() ? *it : Json(nullptr), app_version});
    }
  }

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
};

}  // namespace mireval::webview
