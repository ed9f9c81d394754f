#include "app/plugins.hpp"

#include <memory>
#include <string>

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

}  // namespace

void register_plugins(webview::PluginTable& table) {
  for (std::string_view name : kPluginOrder) table.add(std::make_unique<EmptyPlugin>(name));
}

}  // namespace mireval::app
