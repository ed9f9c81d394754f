#include "webview/injected_script.hpp"

namespace mireval::webview {

std::string injected_script(std::string_view channel) {
  const std::string_view core = injected_script_core();
  std::string script;
  script.reserve(core.size() + channel.size() + 8);
  script.append(core).append("(\n").append(channel).append("\n);\n");
  return script;
}

}  // namespace mireval::webview
