// The shell plug-in: "open" hands an address to the system's handler (http and https to the
// browser). Only the address forms of `shell_may_open` are handed on.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "webview/plugin.hpp"

namespace mireval::webview {

// Hands an address to the system (the browser for http and https), or says why it could not.
using UrlOpener = std::function<std::expected<void, std::string>(const std::string& url)>;

// "http://", "https://", "mailto:" or "tel:", then a word character and at least one more
// character; never a control character.
bool shell_may_open(std::string_view url);

// The rule for a link the page opens in a new window: http and https addresses that the
// shell may open go to the opener; nothing else goes anywhere. True when handed on.
bool open_new_window_link(const std::string& url, const UrlOpener& opener);

class ShellPlugin : public Plugin {
 public:
  explicit ShellPlugin(UrlOpener opener) : opener_(std::move(opener)) {}
  std::string_view name() const override { return "shell"; }
  bool handle(PluginCall& call) override;

 private:
  Answer open(const Json& payload) const;
  UrlOpener opener_;
};

}  // namespace mireval::webview
