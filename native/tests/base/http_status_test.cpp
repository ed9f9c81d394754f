/*
 * Checks that a status code is joined with its standard phrase, and that codes without one, such
 * as 299 and 599, get a fixed placeholder instead of an error.
 */
#include <gtest/gtest.h>

#include "base/http_status.hpp"

namespace {

using namespace mireval::base;

TEST(HttpStatus, StandardPhraseOrUnknown) {
  const std::pair<int, std::string> cases[] = {
      {200, "200 OK"},
      {404, "404 Not Found"},
      {503, "503 Service Unavailable"},
      {308, "308 Permanent Redirect"},
      {418, "418 I'm a teapot"},
      {599, "599 <unknown status code>"},
      {299, "299 <unknown status code>"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(status_text(code), text);
  EXPECT_EQ(reason_phrase(207), "Multi-Status");
}

}  // namespace
