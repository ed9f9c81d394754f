// Reading the answers of a harness run in the environment tests.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "support/test_support.hpp"

namespace mireval::test {

// The "ok" answers of the run, as JSON, in the order they came; any other line fails the test.
inline std::vector<nlohmann::ordered_json> ok_answers(const Run& run) {
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::vector<nlohmann::ordered_json> out;
  for (const auto& line : run.lines) {
    EXPECT_EQ(line.rfind("ok ", 0), 0u) << line;
    if (line.rfind("ok ", 0) == 0) out.push_back(nlohmann::ordered_json::parse(line.substr(3)));
  }
  return out;
}

}  // namespace mireval::test
