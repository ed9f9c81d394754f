// The framework's core service "app": the application's version, name and identifier.
#pragma once

#include <string>

#include "webview/plugin.hpp"

namespace mireval::webview {

struct AppInfo {
  std::string name;
  std::string version;
  std::string identifier;
};

class AppInfoService : public Plugin {
 public:
  explicit AppInfoService(AppInfo info) : info_(std::move(info)) {}
  std::string_view name() const override { return "app"; }
  bool handle(PluginCall& call) override;

 private:
  AppInfo info_;
};

}  // namespace mireval::webview
