// The dialog plug-in: "message" (a native message box the caller need not wait for), "open"
// (files or a folder) and "save", all shown without blocking the window.
#pragma once

#include <optional>
#include <string>

#include "webview/plugin.hpp"

namespace mireval::webview {

class DialogPlugin : public Plugin {
 public:
  // `fixed_folder`: when set, every folder choice answers it without a dialog (an empty text
  // answers as a cancelled dialog). Headless test runs only.
  explicit DialogPlugin(std::optional<std::string> fixed_folder = std::nullopt)
      : fixed_folder_(std::move(fixed_folder)) {}
  std::string_view name() const override { return "dialog"; }
  bool handle(PluginCall& call) override;

 private:
  std::optional<std::string> fixed_folder_;
};

}  // namespace mireval::webview
