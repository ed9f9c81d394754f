#include "webview/window_location.hpp"

#include <fmt/format.h>

namespace mireval::webview {

std::string window_location(std::string_view url) {
  std::string location = url.empty() || url.front() != '/' ? fmt::format("/{}", url) : std::string(url);
  constexpr std::string_view kIndex = "/index.html";
  if (location.ends_with(kIndex)) location.resize(location.size() - kIndex.size() + 1);
  return location;
}

}  // namespace mireval::webview
