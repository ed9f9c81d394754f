// The one local origin, app://localhost, answered from the embedded page files.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "webview/asset_table.hpp"

namespace mireval::webview::gtk {

inline constexpr std::string_view kOrigin = "app://localhost";

// True for app://localhost itself and every address below it.
bool is_app_uri(std::string_view uri);

// Registers the "app" scheme on `context`, secure and CORS-enabled, served from `page`.
void register_app_scheme(WebKitWebContext* context, const EmbeddedPageTable& page);

}  // namespace mireval::webview::gtk
