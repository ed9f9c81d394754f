#include "webview/page_scripts.hpp"

#include "webview/injected_script.hpp"

namespace mireval::webview {

std::vector<std::string> page_scripts(std::string_view first_script, std::string_view channel,
                                      const PluginTable& plugins) {
  std::vector<std::string> scripts;
  if (!first_script.empty()) scripts.emplace_back(first_script);
  scripts.push_back(injected_script(channel));
  for (const auto& plugin : plugins.all()) {
    if (std::string script = plugin->page_script(); !script.empty()) scripts.push_back(std::move(script));
  }
  return scripts;
}

void build_delivery_script(std::string& script, std::string_view batch_json) {
  script.assign("window.__MIREVAL_INTERNALS__.deliver(").append(batch_json).push_back(')');
}

}  // namespace mireval::webview
