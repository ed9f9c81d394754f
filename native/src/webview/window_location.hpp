// Where the window opens its page.
#pragma once

#include <string>
#include <string_view>

namespace mireval::webview {

// The location, below the page origin, at which the window opens the page file `url` (a path
// into the page files, with or without its leading "/"). A document named "index.html" opens at
// its folder, so that the page's router sees "/" (or "/docs/") rather than a file name that is
// none of its routes; the folder answers the same document. Any other path opens as it is.
std::string window_location(std::string_view url);

}  // namespace mireval::webview
