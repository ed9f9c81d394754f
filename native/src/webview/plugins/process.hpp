// The process plug-in: "exit" ends the application with the given code; "restart" starts a
// new instance with this one's arguments and then ends this one.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "webview/desktop_services.hpp"
#include "webview/plugin.hpp"

namespace mireval::webview {

// Starts a new instance of the application, or says why it could not.
using InstanceStarter = std::function<std::expected<void, std::string>()>;

class ProcessPlugin : public Plugin {
 public:
  explicit ProcessPlugin(InstanceStarter start_instance) : start_instance_(std::move(start_instance)) {}
  std::string_view name() const override { return "process"; }
  bool handle(PluginCall& call) override;

 private:
  // Ends the loop (after starting the new instance for "restart"); an answer only on failure.
  std::optional<Answer> end(const std::string& command, const Json& payload, DesktopServices* desktop) const;
  InstanceStarter start_instance_;
};

}  // namespace mireval::webview
