// The page files on the local origin: every request the view makes there is answered from the
// embedded table, decoded, with its content type.
#pragma once

#include <windows.h>
#include <WebView2.h>

#include "webview/asset_table.hpp"
#include "webview/win32/com.hpp"

namespace mireval::webview::win32 {

// Answers `args` when it asks for an address of the local origin; leaves any other alone.
void answer_page_request(ICoreWebView2Environment* environment, const EmbeddedPageTable& page,
                         ICoreWebView2WebResourceRequestedEventArgs* args);

}  // namespace mireval::webview::win32
