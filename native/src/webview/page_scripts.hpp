// The scripts an engine places in the page and the one it runs there to deliver the outgoing
// queue. Engine-free: each engine hands over its channel and wraps the scripts in its own way of
// keeping them to the page's origin.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "webview/plugin.hpp"

namespace mireval::webview {

// The scripts for the start of every document, in the order they must run: `first_script`
// (when set: the page reads what it sets), the framework's internal object over `channel` (see
// injected_script.hpp), then each plug-in's script (they use the internal object).
std::vector<std::string> page_scripts(std::string_view first_script, std::string_view channel,
                                      const PluginTable& plugins);

// The script that hands the page one batch of the outgoing queue (a JSON array), built into
// `script`: its memory is reused from batch to batch, since a batch can be a megabyte.
void build_delivery_script(std::string& script, std::string_view batch_json);

}  // namespace mireval::webview
