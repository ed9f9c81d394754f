// The clipboard plug-in ("clipboard-manager"): text to and from the system clipboard.
#pragma once

#include "webview/plugin.hpp"

namespace mireval::webview {

class ClipboardPlugin : public Plugin {
 public:
  std::string_view name() const override { return "clipboard-manager"; }
  bool handle(PluginCall& call) override;
};

}  // namespace mireval::webview
