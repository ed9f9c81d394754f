#include "app/plugins.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "webview/http_plugin.hpp"
#include "webview/updater_plugin.hpp"

namespace mireval::app {
namespace {

class EmptyPlugin : public webview::Plugin {
 public:
  explicit EmptyPlugin(std::string_view name) : name_(name) {}
  std::string_view name() const override { return name_; }
  bool handle(webview::PluginCall&) override { return false; }

 private:
  std::string name_;
};

// The page's HTTP scope: every http and https address (the permission list's scope of the
// plug-in's commands).
webview::HttpScope page_http_scope() {
  return webview::HttpScope{{webview::Json{{"url", "https://**"}}, webview::Json{{"url", "http://**"}}}, {}};
}

// Once the system's installer has the update, the application ends at once so that the
// installer can replace its files; nothing is stopped or saved.
void end_for_update() {
  std::fflush(nullptr);
  std::_Exit(0);
}

std::unique_ptr<webview::Plugin> make_plugin(std::string_view name) {
  if (name == "http") return std::make_unique<webview::HttpPlugin>(page_http_scope());
  if (name == "updater") return std::make_unique<webview::UpdaterPlugin>(end_for_update);
  return std::make_unique<EmptyPlugin>(name);
}

}  // namespace

void register_plugins(webview::PluginTable& table) {
  for (std::string_view name : kPluginOrder) table.add(make_plugin(name));
}

}  // namespace mireval::app
