#include <gtest/gtest.h>

#include "webview/window_location.hpp"

namespace {

TEST(WindowLocation, IndexDocumentsOpenAtTheirFolder) {
  const std::pair<std::string, std::string> cases[] = {
      {"index.html", "/"},
      {"/index.html", "/"},
      {"", "/"},
      {"/", "/"},
      {"docs/index.html", "/docs/"},
      {"guide.html", "/guide.html"},
      {"myindex.html", "/myindex.html"},
      {"index.html/x", "/index.html/x"},
  };
  for (const auto& [url, want] : cases) EXPECT_EQ(mireval::webview::window_location(url), want) << url;
}

}  // namespace
